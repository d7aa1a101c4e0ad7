// The question about a certificate that could not be verified: what it
// shows, and that only Yes trusts.

#include "app/CertificateTrustDlg.h"
#include "app/MessageBoxPrompter.h"
#include "framework/CertificateInfo.h"
#include "framework/StringTable.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Makes a certificate with fixed values, so that the tests can compare labels with known text.
// Only bChanged varies, and it selects the introduction.
CertificateInfo Sample(bool bChanged)
{
    CertificateInfo info;
    info.strReason = QStringLiteral("The certificate is self-signed, and untrusted");
    info.strSubject = QStringLiteral("CN=mud.example, O=Example");
    info.strIssuer = QStringLiteral("CN=Example CA");
    // The second of January keeps the year the same in whatever time zone the dialog shows: twelve
    // hours behind UTC it is still 1 January 2026.
    info.validFrom = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    info.validUntil = QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5), Qt::UTC);
    info.fingerprint = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    info.bChanged = bChanged;
    return info;
}

// A missing label gives a text that no field of the sample has, so the comparison fails and names
// the cause instead of following a null pointer.
QString LabelText(const QWidget& dlg, const char* pszName)
{
    const auto* pLabel = dlg.findChild<QLabel*>(QLatin1String(pszName));
    return pLabel ? pLabel->text() : QStringLiteral("(missing)");
}

} // namespace

class TestCertificateTrustDlg : public QObject
{
    Q_OBJECT

private slots:
    void showsTheCertificate_data()
    {
        // The string ids are cast to int because the column and QFETCH must name the same type.
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("intro");
        QTest::newRow("first time") << false << int(IDS_CERT_NOT_VERIFIED);
        QTest::newRow("changed") << true << int(IDS_CERT_CHANGED);
    }
    void showsTheCertificate()
    {
        QFETCH(bool, changed);
        QFETCH(int, intro);
        const CertificateInfo info = Sample(changed);
        CertificateTrustDlg dlg(info);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Tavrin"));
        QCOMPARE(LabelText(dlg, "intro"), LoadString(intro));
        QCOMPARE(LabelText(dlg, "reason"), info.strReason);
        QCOMPARE(LabelText(dlg, "subject"), info.strSubject);
        QCOMPARE(LabelText(dlg, "issuer"), info.strIssuer);
        // Only the year is looked for, which leaves the date format free.
        QVERIFY(LabelText(dlg, "validFrom").contains(QStringLiteral("2026")));
        QVERIFY(LabelText(dlg, "validUntil").contains(QStringLiteral("2027")));
        // The 32 bytes appear as upper-case pairs joined by colons, so the byte aa reads AA.
        QCOMPARE(LabelText(dlg, "fingerprint"),
                 QStringLiteral("00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:"
                                "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF"));
        QCOMPARE(LabelText(dlg, "question"), QStringLiteral("Do you trust this certificate for this server?"));
    }

    void onlyYesTrusts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("Yes") << "yes" << true;
        QTest::newRow("No") << "no" << false;
        QTest::newRow("Enter") << "enter" << false;
        QTest::newRow("Escape") << "escape" << false;
    }
    // Goes through MessageBoxPrompter, so it covers both the dialog's result and the way the
    // prompter turns it into a bool.
    void onlyYesTrusts()
    {
        QFETCH(QString, action);
        QFETCH(bool, trusted);
        // Queued before the question is asked, because AskTrustCertificate does not return until
        // the dialog is closed. The timer fires in the dialog's own event loop, where the dialog
        // is the active modal widget.
        QTimer::singleShot(0, this, [action] {
            auto* pDlg = qobject_cast<CertificateTrustDlg*>(QApplication::activeModalWidget());
            QVERIFY(pDlg);
            auto* pButtons = pDlg->findChild<QDialogButtonBox*>();
            if (action == u"yes")
                pButtons->button(QDialogButtonBox::Yes)->click();
            else if (action == u"no")
                pButtons->button(QDialogButtonBox::No)->click();
            else
                QTest::keyClick(pDlg, action == u"enter" ? Qt::Key_Return : Qt::Key_Escape);
        });
        MessageBoxPrompter prompter(nullptr);
        QCOMPARE(prompter.AskTrustCertificate(Sample(false)), trusted);
    }
};

QTEST_MAIN(TestCertificateTrustDlg)
#include "tst_certificatetrustdlg.moc"
