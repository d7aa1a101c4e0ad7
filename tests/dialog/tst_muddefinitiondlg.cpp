/*
 * Drives the Mud Definition dialog with real key and mouse events and checks which values end up
 * in its public members. A typical test sets members on a Harness, calls Open(), types into
 * fields, presses Enter, and then looks either for an accepted dialog with new members or, through
 * VERIFY_FAILED_ON, for one message and a field ready to be corrected. Members are set before
 * Open(), because showing the dialog is what carries them into the fields. Keys go to the focused
 * widget, so the window must be active first. Modal dialogs block their caller and are therefore
 * driven from timers.
 */
#include "dialogs/MudDefinitionDlg.h"

#include "framework/Help.h"
#include "tests/fixtures/ScriptedPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <QComboBox>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>

namespace {

// The wording is written out here because it is under test itself. The limit is counted in UTF-8
// bytes although the message says characters; see lengthLimits_data().
const QString kLengthMessage = QStringLiteral("Please enter no more than 255 characters.");
const QString kIntegerMessage = QStringLiteral("Please enter a positive integer.");
const QString kRangeMessage = QStringLiteral("Please enter an integer between 0 and 99999.");

const char* const kFields[] = {"IDC_NAME", "IDC_HOSTNAME", "IDC_PORT", "IDC_PERSONA", "IDC_PASSWORD",
                               "IDC_CONNECT_STRING"};
// In order from top to bottom: buttonColumn() pairs these names with its texts by index.
const char* const kButtons[] = {"IDOK", "IDCANCEL", "ID_HELP", "IDC_ADVANCED"};

// Types text key by key; characters beyond ASCII come as the keys that a
// keyboard layout holding them would send.
void typeText(QWidget* pWidget, const QString& strText)
{
    // For "é" (U+00E9) the key sent is U+00C9, because Qt's key codes for such letters are those
    // of the capitals, while the text sent with it stays "é" and is what the field inserts.
    for (QChar ch : strText) {
        // The char overload of keyClick is meant for ASCII alone.
        if (ch.unicode() < 0x80)
            QTest::keyClick(pWidget, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, pWidget, Qt::Key(ch.toUpper().unicode()), QString(ch),
                                Qt::NoModifier);
    }
}

// The dialog shown non-modally and driven with real key events, with a
// prompter that records every message instead of showing it.
class Harness
{
public:
    // Declared before the dialog, so that it is in place before the dialog is built and until
    // after it is destroyed.
    ScriptedPrompter m_prompter;
    CMudDefinitionDlg m_dlg;

    // Controls are found by object name. A missing one gives null, which Open() rules out for the
    // names listed above, so tests use the result unchecked after a successful Open().
    QLineEdit* Edit(const char* pszName) const { return m_dlg.findChild<QLineEdit*>(pszName); }
    QPushButton* Button(const char* pszName) const { return m_dlg.findChild<QPushButton*>(pszName); }
    QCheckBox* AutoConnect() const { return m_dlg.findChild<QCheckBox*>("IDC_AUTO_CONNECT"); }

    // Shows the dialog and waits until it has the keyboard.
    bool Open()
    {
        for (const char* pszName : kFields)
            if (!Edit(pszName))
                return false;
        for (const char* pszName : kButtons)
            if (!Button(pszName))
                return false;
        if (!AutoConnect())
            return false;
        m_dlg.show();
        // Until the window is active there may be no focus widget, and the key helpers would have
        // nothing to send to.
        return QTest::qWaitForWindowActive(&m_dlg);
    }

    // Replaces a field's text the way a user does: select it all and type.
    // Tabs cannot be typed into a field, so text holding them is pasted.
    void Enter(const char* pszField, const QString& strText)
    {
        QLineEdit* pEdit = Edit(pszField);
        pEdit->setFocus();
        // The field is emptied in a step of its own, so that entering an empty text also clears
        // it.
        QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pEdit, Qt::Key_Backspace);
        if (strText.contains(u'\t')) {
            // Overwrites whatever the clipboard held.
            QApplication::clipboard()->setText(strText);
            QTest::keyClick(pEdit, Qt::Key_V, Qt::ControlModifier);
        } else {
            typeText(pEdit, strText);
        }
    }

    // Asks for the focus widget on each call, so a key follows the focus wherever the dialog has
    // moved it, as a keyboard would.
    void PressKey(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // Presses Enter in the one field that is never checked, so that a focus
    // left where it was cannot pass for the focus put back on a failed field.
    void PressEnterInConnectString()
    {
        Edit("IDC_CONNECT_STRING")->setFocus();
        PressKey(Qt::Key_Return);
    }
    // Both halves are needed: a cancelled dialog is hidden as well, but its result is Rejected.
    bool IsAccepted() const { return !m_dlg.isVisible() && m_dlg.result() == QDialog::Accepted; }
};

// What a failed check must leave: one new message, the dialog still open, and
// the failing field focused with all of its text selected. Empty when so,
// else what differs.
QString failureMismatch(const Harness& h, const char* pszField, const QString& strMessage,
                        int nMessages = 1)
{
    // The prompter's list grows over the life of the harness, so nMessages is the total so far,
    // not the number of new messages: the third failure in one dialog passes 3.
    const QStringList& asked = h.m_prompter.m_asked;
    // Comes first because last() below needs a list that is not empty; nMessages is therefore at
    // least 1.
    if (asked.size() != nMessages)
        return QStringLiteral("%1 messages: %2").arg(asked.size()).arg(asked.join(u'|'));
    if (asked.last() != strMessage)
        return QStringLiteral("message \"%1\"").arg(asked.last());
    if (!h.m_dlg.isVisible())
        return QStringLiteral("dialog closed");
    QWidget* pFocus = QApplication::focusWidget();
    if (pFocus != h.Edit(pszField))
        return QStringLiteral("focus in %1").arg(pFocus ? pFocus->objectName() : QStringLiteral("nothing"));
    const QLineEdit* pEdit = h.Edit(pszField);
    // An empty field passes, since its selected text and its text are both empty. The "empty" row
    // of portParsing relies on this.
    if (pEdit->selectedText() != pEdit->text())
        return QStringLiteral("only %1 of %2 characters selected").arg(pEdit->selectedText().size()).arg(pEdit->text().size());
    return {};
}

// A macro, because QVERIFY2 returns from the function it stands in: inside a helper function it
// would end the helper and the test would run on. The variable arguments let callers leave out the
// message count.
#define VERIFY_FAILED_ON(...)                                                                      \
    do {                                                                                           \
        const QString strMismatch = failureMismatch(__VA_ARGS__);                                  \
        QVERIFY2(strMismatch.isEmpty(), qPrintable(strMismatch));                                  \
    } while (false)

// Returns a reference to the member behind a field. Names not tested for, IDC_PORT among them, end
// at the connect string, so pass only names of text fields.
QString& memberOf(CMudDefinitionDlg& dlg, const QString& strField)
{
    if (strField == u"IDC_HOSTNAME")
        return dlg.m_strHostName;
    if (strField == u"IDC_NAME")
        return dlg.m_strName;
    if (strField == u"IDC_PASSWORD")
        return dlg.m_strPassword;
    if (strField == u"IDC_PERSONA")
        return dlg.m_strPersona;
    return dlg.m_strConnectString;
}

// Clicks Advanced and, once its dialog is up, hands it to act (which closes
// it). False when no such dialog came up within ten seconds.
bool withAdvancedDialog(Harness& h, const std::function<void(QDialog*)>& act)
{
    bool bSeen = false;
    QTimer poll;
    QElapsedTimer waited;
    // The timer has to be set up before the click: a click that opens a modal dialog does not
    // return until that dialog is closed, and the timer runs inside the dialog's event loop
    // meanwhile.
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Waits for the dialog to be active and not merely visible, because act sends it keys that
        // depend on the focus.
        if (pDialog && pDialog != &h.m_dlg && pDialog->isActiveWindow()) {
            // Stopped before act runs. Any event handling inside act could otherwise fire the
            // timer again and call act a second time.
            poll.stop();
            bSeen = true;
            act(pDialog);
            // act may return early, for instance when a control is missing. The dialog must still
            // be closed, or the click below would not return.
            if (pDialog->isVisible())
                pDialog->reject();
        } else if (waited.elapsed() > 10000) {
            // Gives up after ten seconds. A modal dialog that came up but never became active is
            // closed so that the click returns, and bSeen stays false.
            poll.stop();
            if (pDialog && pDialog != &h.m_dlg)
                pDialog->reject();
        }
    });
    poll.start(10);
    QTest::mouseClick(h.Button("IDC_ADVANCED"), Qt::LeftButton);
    return bSeen;
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name. Each row builds its own
// dialog, so no field or member carries over to the next.
class TestMudDefinitionDlg : public QObject
{
    Q_OBJECT

private slots:
    void constructorValues();
    void opensWithMembersInFieldsAndFocusInName();
    void labelsBesideTheirFields_data();
    void labelsBesideTheirFields();
    void buttonColumn();
    void tabOrder();
    void okTakesTypedValues();
    void portParsing_data();
    void portParsing();
    void lengthLimits_data();
    void lengthLimits();
    void oneMessagePerOkInStepOrder();
    void cancelLeavesMembers_data();
    void cancelLeavesMembers();
    void doModalResults_data();
    void doModalResults();
    void autoConnect_data();
    void autoConnect();
    void passwordIsMasked();
    void longConnectStringAccepted();
    void helpRequestsTopic_data();
    void helpRequestsTopic();
    void advancedOpensItsDialog();
    void advancedSettingsReturnOnOk_data();
    void advancedSettingsReturnOnOk();
};

void TestMudDefinitionDlg::constructorValues()
{
    // Not shown, so these are the values the constructor alone leaves.
    const CMudDefinitionDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Mud Definition"));
    QVERIFY(dlg.m_strHostName.isEmpty());
    QCOMPARE(dlg.m_nPort, 0u);
    QVERIFY(dlg.m_strName.isEmpty());
    QVERIFY(dlg.m_strConnectString.isEmpty());
    QVERIFY(dlg.m_strPassword.isEmpty());
    QVERIFY(dlg.m_strPersona.isEmpty());
    QCOMPARE(dlg.m_bAutoConnect, 0);
}

void TestMudDefinitionDlg::opensWithMembersInFieldsAndFocusInName()
{
    Harness h;
    h.m_dlg.m_strName = QStringLiteral("Dark Tower");
    h.m_dlg.m_strHostName = QStringLiteral("mud.example.org");
    h.m_dlg.m_nPort = 4201;
    h.m_dlg.m_strPersona = QStringLiteral("Roland");
    h.m_dlg.m_strPassword = QStringLiteral("gunslinger");
    h.m_dlg.m_strConnectString = QStringLiteral("connect %persona %password");
    h.m_dlg.m_bAutoConnect = 1;
    QVERIFY(h.Open());

    QCOMPARE(h.Edit("IDC_NAME")->text(), QStringLiteral("Dark Tower"));
    QCOMPARE(h.Edit("IDC_HOSTNAME")->text(), QStringLiteral("mud.example.org"));
    // The number appears as bare digits, without a group separator.
    QCOMPARE(h.Edit("IDC_PORT")->text(), QStringLiteral("4201"));
    QCOMPARE(h.Edit("IDC_PERSONA")->text(), QStringLiteral("Roland"));
    QCOMPARE(h.Edit("IDC_PASSWORD")->text(), QStringLiteral("gunslinger"));
    QCOMPARE(h.Edit("IDC_CONNECT_STRING")->text(), QStringLiteral("connect %persona %password"));
    QVERIFY(h.AutoConnect()->isChecked());

    QCOMPARE(QApplication::focusWidget(), h.Edit("IDC_NAME"));
    QCOMPARE(h.Edit("IDC_NAME")->selectedText(), QStringLiteral("Dark Tower"));
    QVERIFY(h.m_prompter.m_asked.isEmpty());
}

void TestMudDefinitionDlg::labelsBesideTheirFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::newRow("name") << "IDC_NAME" << "Name:";
    QTest::newRow("host name") << "IDC_HOSTNAME" << "Hostname:";
    QTest::newRow("port") << "IDC_PORT" << "Port:";
    QTest::newRow("persona") << "IDC_PERSONA" << "Persona:";
    QTest::newRow("password") << "IDC_PASSWORD" << "Password:";
    QTest::newRow("connect string") << "IDC_CONNECT_STRING" << "Connect string:";
}

// Each label sits to the left of its field, on the same line, in one column.
void TestMudDefinitionDlg::labelsBesideTheirFields()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    Harness h;
    QVERIFY(h.Open());
    const QLineEdit* pEdit = h.Edit(field.toLatin1().constData());
    const auto labelWithText = [&](const QString& strText) -> const QLabel* {
        for (const QLabel* pLabel : h.m_dlg.findChildren<QLabel*>())
            if (pLabel->text() == strText)
                return pLabel;
        return nullptr;
    };
    const QLabel* pLabel = labelWithText(label);
    // Must precede the geometry checks, which use the pointer.
    QVERIFY(pLabel);
    QVERIFY(pLabel->isVisible());
    // geometry() is relative to the parent widget, so the comparison holds as long as label and
    // field share one.
    QVERIFY(pLabel->geometry().right() < pEdit->geometry().left());
    // Labels and fields differ in height, so their centres may be a pixel or two apart on the same
    // line.
    QVERIFY(qAbs(pLabel->geometry().center().y() - pEdit->geometry().center().y()) <= 2);
    QCOMPARE(pLabel->x(), labelWithText(QStringLiteral("Name:"))->x());
    QCOMPARE(pEdit->x(), h.Edit("IDC_NAME")->x());
}

// OK, Cancel, Help and Advanced stand in a column right of the fields.
void TestMudDefinitionDlg::buttonColumn()
{
    Harness h;
    QVERIFY(h.Open());
    const QStringList texts = {"OK", "Cancel", "Help", "Advanced"};
    // -1 lets the first button stand at y = 0.
    int nPreviousBottom = -1;
    for (int i = 0; i < 4; ++i) {
        const QPushButton* pButton = h.Button(kButtons[i]);
        QCOMPARE(pButton->text(), texts[i]);
        QVERIFY(pButton->isVisible());
        QVERIFY(pButton->x() > h.Edit("IDC_NAME")->geometry().right());
        QVERIFY(pButton->y() > nPreviousBottom);
        // bottom() is the last row inside the button: one at y = 10 with a height of 24 ends at
        // 33, so the next may start at 34 at the earliest.
        nPreviousBottom = pButton->geometry().bottom();
    }
    // Being the default button is what makes Enter in a text field press OK, which most tests here
    // build on.
    QVERIFY(h.Button("IDOK")->isDefault());
    QCOMPARE(h.AutoConnect()->text(), QStringLiteral("Auto Connect"));
    QVERIFY(h.Button("IDC_ADVANCED")->isEnabled());
}

void TestMudDefinitionDlg::tabOrder()
{
    Harness h;
    QVERIFY(h.Open());
    // The focus starts in the name field, so the first Tab reaches the host name, and the eleventh
    // closes the ring at the name again.
    const QStringList expected = {"IDC_HOSTNAME", "IDC_PORT", "IDC_PERSONA", "IDC_PASSWORD",
                                  "IDC_CONNECT_STRING", "IDC_AUTO_CONNECT", "IDOK", "IDCANCEL",
                                  "ID_HELP", "IDC_ADVANCED", "IDC_NAME"};
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        h.PressKey(Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, expected);
}

void TestMudDefinitionDlg::okTakesTypedValues()
{
    Harness h;
    h.m_dlg.m_strName = QStringLiteral("untitled");
    h.m_dlg.m_strHostName = QStringLiteral("unknown");
    QVERIFY(h.Open());
    // The name is selected when the dialog opens, so typing replaces it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Elsewhere"));
    // The blanks must come back untouched, unlike those around a port number, which are skipped.
    h.Enter("IDC_HOSTNAME", QStringLiteral("  host.example  "));
    h.Enter("IDC_PORT", QStringLiteral("7777"));
    h.Enter("IDC_PERSONA", QStringLiteral("Bob"));
    // The dialog stores percent signs as typed; neither "%%" here nor the placeholders in the
    // connect string are expanded.
    h.Enter("IDC_PASSWORD", QStringLiteral("pw %%"));
    h.Enter("IDC_CONNECT_STRING", QStringLiteral("connect %persona %password"));
    h.AutoConnect()->setFocus();
    h.PressKey(Qt::Key_Space);
    h.Edit("IDC_CONNECT_STRING")->setFocus();
    h.PressKey(Qt::Key_Return);

    QVERIFY(h.IsAccepted());
    QVERIFY(h.m_prompter.m_asked.isEmpty());
    QCOMPARE(h.m_dlg.m_strName, QStringLiteral("Elsewhere"));
    QCOMPARE(h.m_dlg.m_strHostName, QStringLiteral("  host.example  "));
    QCOMPARE(h.m_dlg.m_nPort, 7777u);
    QCOMPARE(h.m_dlg.m_strPersona, QStringLiteral("Bob"));
    QCOMPARE(h.m_dlg.m_strPassword, QStringLiteral("pw %%"));
    QCOMPARE(h.m_dlg.m_strConnectString, QStringLiteral("connect %persona %password"));
    QCOMPARE(h.m_dlg.m_bAutoConnect, 1);
}

// An empty message marks a row that OK accepts with the given port. In the other rows the port is
// not looked at. Text that is no number gets the integer message, a number outside 0 to 99999 the
// range message.
void TestMudDefinitionDlg::portParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("port");
    QTest::addColumn<QString>("message");
    QTest::newRow("blanks around") << " 23 " << 23u << QString();
    QTest::newRow("tabs around") << "\t23\t" << 23u << QString();
    QTest::newRow("plus sign") << "+5" << 5u << QString();
    QTest::newRow("leading zeros") << "007" << 7u << QString();
    QTest::newRow("zero") << "0" << 0u << QString();
    QTest::newRow("zero after blanks") << "  0" << 0u << QString();
    QTest::newRow("top of range") << "99999" << 99999u << QString();
    // The minus sign wraps around, so the complement of the largest value is 1.
    QTest::newRow("minus wraps into range") << "-4294967295" << 1u << QString();
    QTest::newRow("empty") << "" << 0u << kIntegerMessage;
    QTest::newRow("only blanks") << "   " << 0u << kIntegerMessage;
    QTest::newRow("letters") << "abc" << 0u << kIntegerMessage;
    QTest::newRow("digits then letters") << "12a" << 0u << kIntegerMessage;
    QTest::newRow("blank inside") << "12 3" << 0u << kIntegerMessage;
    QTest::newRow("hexadecimal") << "0x17" << 0u << kIntegerMessage;
    QTest::newRow("sign alone") << "+" << 0u << kIntegerMessage;
    // Zero passes only without a sign: "0" and "  0" are accepted above, while "+0" and "-0" are
    // refused as not being a positive integer.
    QTest::newRow("signed zero") << "+0" << 0u << kIntegerMessage;
    QTest::newRow("negative zero") << "-0" << 0u << kIntegerMessage;
    QTest::newRow("blank after sign") << "- 5" << 0u << kIntegerMessage;
    QTest::newRow("above range") << "100000" << 0u << kRangeMessage;
    // Wraps around to 4294967295, which is why it is out of range rather than not a number.
    QTest::newRow("minus one") << "-1" << 0u << kRangeMessage;
    QTest::newRow("largest 32-bit") << "4294967295" << 0u << kRangeMessage;
    // Cut to 32 bits this would be 0 and would pass, so the overflow has to be noticed while
    // parsing.
    QTest::newRow("above 32 bits") << "4294967296" << 0u << kRangeMessage;
    // Thirty digits exceed 64 bits as well, so a wider integer type alone would not be enough.
    QTest::newRow("far above 32 bits") << "123456789012345678901234567890" << 0u << kRangeMessage;
    // The digits overflow before the sign matters; wrapped around, this too would be 0.
    QTest::newRow("negative above 32 bits") << "-4294967296" << 0u << kRangeMessage;
}

void TestMudDefinitionDlg::portParsing()
{
    QFETCH(QString, text);
    QFETCH(quint32, port);
    QFETCH(QString, message);
    Harness h;
    // A start value that no row expects, so the rows for port 0 pass only if OK really stored the
    // 0.
    h.m_dlg.m_nPort = 4000;
    QVERIFY(h.Open());
    h.Enter("IDC_PORT", text);
    // The field must take any text as typed. A filter that dropped letters would keep the bad rows
    // from reaching the check made on OK.
    QCOMPARE(h.Edit("IDC_PORT")->text(), text);
    h.PressEnterInConnectString();

    if (message.isEmpty()) {
        QVERIFY(h.m_prompter.m_asked.isEmpty());
        QVERIFY(h.IsAccepted());
        QCOMPARE(h.m_dlg.m_nPort, port);
    } else {
        VERIFY_FAILED_ON(h, "IDC_PORT", message);
        // A refused text stays as it was, for the user to correct.
        QCOMPARE(h.Edit("IDC_PORT")->text(), text);
    }
}

// The limit is 255 bytes of UTF-8, tested on both sides for the four fields that have it. The
// connect string has no such limit; see longConnectStringAccepted().
void TestMudDefinitionDlg::lengthLimits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    const QString e = QStringLiteral("\u00e9");
    for (const char* pszField : {"IDC_HOSTNAME", "IDC_NAME", "IDC_PASSWORD", "IDC_PERSONA"}) {
        QTest::addRow("%s 255", pszField) << pszField << QString(255, u'a') << true;
        QTest::addRow("%s 256", pszField) << pszField << QString(256, u'a') << false;
        // 128 characters, but 256 bytes of UTF-8.
        QTest::addRow("%s 128 accented", pszField) << pszField << e.repeated(128) << false;
        // 127 accented letters at two bytes each and one "a" make 254 + 1 = 255 bytes, just within
        // the limit.
        QTest::addRow("%s 255 bytes mixed", pszField) << pszField << e.repeated(127) + u'a' << true;
    }
}

void TestMudDefinitionDlg::lengthLimits()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    Harness h;
    QVERIFY(h.Open());
    // Kept in a variable because the pointers from constData() below are valid only while the
    // array lives.
    const QByteArray fieldName = field.toLatin1();
    h.Enter(fieldName.constData(), text);
    // The field itself must not cut the text at 255, or the check on OK would have nothing to
    // refuse.
    QCOMPARE(h.Edit(fieldName.constData())->text(), text);
    h.PressEnterInConnectString();

    if (accepted) {
        QVERIFY(h.m_prompter.m_asked.isEmpty());
        QVERIFY(h.IsAccepted());
        QCOMPARE(memberOf(h.m_dlg, field), text);
    } else {
        VERIFY_FAILED_ON(h, fieldName.constData(), kLengthMessage);
    }
}

// Every checked field is wrong at once; each OK reports only the first, in
// the order host name, port, name, password, persona.
void TestMudDefinitionDlg::oneMessagePerOkInStepOrder()
{
    Harness h;
    QVERIFY(h.Open());
    const QString strLong(256, u'x');
    h.Enter("IDC_NAME", strLong);
    h.Enter("IDC_HOSTNAME", strLong);
    h.Enter("IDC_PORT", QStringLiteral("port"));
    h.Enter("IDC_PERSONA", strLong);
    h.Enter("IDC_PASSWORD", strLong);

    struct Step { const char* pszField; QString strMessage; QString strFix; };
    // The order in which OK checks the fields, which is not the order on screen: the name comes
    // third although it is the first field. Each step gives the message expected and a text that
    // passes.
    const Step steps[] = {
        {"IDC_HOSTNAME", kLengthMessage, QStringLiteral("mud.example.org")},
        {"IDC_PORT", kIntegerMessage, QStringLiteral("23")},
        {"IDC_NAME", kLengthMessage, QStringLiteral("Example")},
        {"IDC_PASSWORD", kLengthMessage, QStringLiteral("secret")},
        {"IDC_PERSONA", kLengthMessage, QStringLiteral("Guest")},
    };
    int nMessages = 0;
    for (const Step& step : steps) {
        h.PressEnterInConnectString();
        ++nMessages;
        // The total goes up by exactly one per OK, so a second message for a field still wrong
        // further down would show here.
        VERIFY_FAILED_ON(h, step.pszField, step.strMessage, nMessages);
        // The failing field's text is selected, so typing replaces it.
        QTest::keyClicks(QApplication::focusWidget(), step.strFix);
        QCOMPARE(h.Edit(step.pszField)->text(), step.strFix);
    }
    // The focus is still in the persona field, the last one corrected. With nothing left to
    // refuse, the count must stay at five.
    h.PressKey(Qt::Key_Return);
    QVERIFY(h.IsAccepted());
    QCOMPARE(h.m_prompter.m_asked.size(), nMessages);
    QCOMPARE(h.m_dlg.m_strPersona, QStringLiteral("Guest"));
}

void TestMudDefinitionDlg::cancelLeavesMembers_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

void TestMudDefinitionDlg::cancelLeavesMembers()
{
    QFETCH(int, how);
    Harness h;
    h.m_dlg.m_strName = QStringLiteral("Name");
    h.m_dlg.m_strHostName = QStringLiteral("host");
    h.m_dlg.m_nPort = 23;
    h.m_dlg.m_strPersona = QStringLiteral("persona");
    h.m_dlg.m_strPassword = QStringLiteral("password");
    h.m_dlg.m_strConnectString = QStringLiteral("connect");
    h.m_dlg.m_bAutoConnect = 1;
    QVERIFY(h.Open());
    // The port gets "changed" too, which is no number: a cancel that checked the fields would
    // raise a message and fail below.
    for (const char* pszField : kFields)
        h.Enter(pszField, QStringLiteral("changed"));
    h.AutoConnect()->setChecked(false);

    if (how == 0)
        QTest::mouseClick(h.Button("IDCANCEL"), Qt::LeftButton);
    else if (how == 1)
        h.PressKey(Qt::Key_Escape);
    else
        h.m_dlg.close();

    QVERIFY(!h.m_dlg.isVisible());
    // The cast gives QCOMPARE the same type on both sides, since result() returns an int.
    QCOMPARE(h.m_dlg.result(), int(QDialog::Rejected));
    QVERIFY(h.m_prompter.m_asked.isEmpty());
    QCOMPARE(h.m_dlg.m_strName, QStringLiteral("Name"));
    QCOMPARE(h.m_dlg.m_strHostName, QStringLiteral("host"));
    QCOMPARE(h.m_dlg.m_nPort, 23u);
    QCOMPARE(h.m_dlg.m_strPersona, QStringLiteral("persona"));
    QCOMPARE(h.m_dlg.m_strPassword, QStringLiteral("password"));
    QCOMPARE(h.m_dlg.m_strConnectString, QStringLiteral("connect"));
    QCOMPARE(h.m_dlg.m_bAutoConnect, 1);
}

// DoModal() returns 1 for OK and 2 for Cancel, whereas QDialog's own code for a rejected dialog is
// 0.
void TestMudDefinitionDlg::doModalResults_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("messages");
    // Each character is one key press into the focused control.
    QTest::newRow("Enter") << "\r" << 1 << 0;
    QTest::newRow("Escape") << "\x1b" << 2 << 0;
    QTest::newRow("Escape after a failed OK") << "!\r\x1b" << 2 << 1;
    // "!" makes the port invalid and Enter raises the one message. The failed check leaves the
    // field selected, so "9" replaces the "!", and the second Enter closes the dialog with 1.
    QTest::newRow("OK after a failed OK and a fix") << "!\r9\r" << 1 << 1;
}

// The dialog run modally, with the user's keys queued before it opens.
void TestMudDefinitionDlg::doModalResults()
{
    QFETCH(QString, keys);
    QFETCH(int, result);
    QFETCH(int, messages);
    ScriptedPrompter prompter;
    CMudDefinitionDlg dlg;
    dlg.m_strName = QStringLiteral("name");
    bool bTimedOut = false;
    // DoModal() blocks, so the keys are sent from a timer that fires once its event loop is
    // running.
    QTimer::singleShot(0, &dlg, [&] {
        // On failure this leaves the lambda only, not the test. The dialog then stays open until
        // the ten-second timer closes it.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Start in the port field, where "!" is not a number.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The second Tab: from the name past the host name to the port.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (QChar ch : keys) {
            // Read anew for each key, because a failed OK may move the focus.
            QWidget* pFocus = QApplication::focusWidget();
            if (ch == u'\r')
                QTest::keyClick(pFocus, Qt::Key_Return);
            else if (ch == u'\x1b')
                QTest::keyClick(pFocus, Qt::Key_Escape);
            else
                QTest::keyClicks(pFocus, QString(ch));
        }
    });
    // Keeps a stuck dialog from hanging the run. The flag is needed because this reject would
    // otherwise look like a user's cancel. With dlg as context, the timer is dropped if the dialog
    // is destroyed first.
    QTimer::singleShot(10000, &dlg, [&] {
        bTimedOut = true;
        dlg.reject();
    });
    QCOMPARE(dlg.DoModal(), result);
    QVERIFY(!bTimedOut);
    QCOMPARE(prompter.m_asked.size(), messages);
    QCOMPARE(dlg.m_strName, QStringLiteral("name"));
}

void TestMudDefinitionDlg::autoConnect_data()
{
    QTest::addColumn<qint32>("member");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<qint32>("afterOpen");
    QTest::addColumn<qint32>("afterOk");
    QTest::newRow("off") << 0 << false << 0 << 0;
    QTest::newRow("on") << 1 << true << 1 << 1;
    // A nonzero flag means on to the document.
    QTest::newRow("two") << 2 << true << 2 << 1;
    // 5 and -1 come up unchecked and the member is already 0 once the dialog is open, while 2 is
    // shown as checked, stays 2 until OK and then becomes 1.
    QTest::newRow("five") << 5 << false << 0 << 0;
    QTest::newRow("negative") << -1 << false << 0 << 0;
}

void TestMudDefinitionDlg::autoConnect()
{
    QFETCH(qint32, member);
    QFETCH(bool, checked);
    QFETCH(qint32, afterOpen);
    QFETCH(qint32, afterOk);
    Harness h;
    h.m_dlg.m_bAutoConnect = member;
    QVERIFY(h.Open());
    QCOMPARE(h.AutoConnect()->isChecked(), checked);
    // Read before OK is pressed, so it shows what opening alone did to the member.
    QCOMPARE(h.m_dlg.m_bAutoConnect, afterOpen);
    h.PressKey(Qt::Key_Return);
    QVERIFY(h.IsAccepted());
    QCOMPARE(h.m_dlg.m_bAutoConnect, afterOk);
}

void TestMudDefinitionDlg::passwordIsMasked()
{
    Harness h;
    h.m_dlg.m_strPassword = QStringLiteral("stored");
    QVERIFY(h.Open());
    QLineEdit* pEdit = h.Edit("IDC_PASSWORD");
    QCOMPARE(pEdit->echoMode(), QLineEdit::Password);
    // Masked means one shown character for each secret one, and none of the secret's characters
    // among those shown.
    const auto isMasked = [](const QString& strShown, const QString& strSecret) {
        return strShown.size() == strSecret.size()
            && std::none_of(strSecret.begin(), strSecret.end(),
                            [&](QChar ch) { return strShown.contains(ch); });
    };
    QVERIFY(isMasked(pEdit->displayText(), QStringLiteral("stored")));

    // Typed text is tested apart from stored text, since a line edit can also be set to show a
    // password while it is being edited.
    h.Enter("IDC_PASSWORD", QStringLiteral("hunter2"));
    QVERIFY(isMasked(pEdit->displayText(), QStringLiteral("hunter2")));
    h.PressKey(Qt::Key_Return);
    QVERIFY(h.IsAccepted());
    QCOMPARE(h.m_dlg.m_strPassword, QStringLiteral("hunter2"));
}

void TestMudDefinitionDlg::longConnectStringAccepted()
{
    Harness h;
    // Longer than the 32767 characters a QLineEdit takes by default, so the dialog has to raise
    // that limit or the text would be cut.
    const QString strLong(100000, u'c');
    h.m_dlg.m_strConnectString = strLong;
    QVERIFY(h.Open());
    QLineEdit* pEdit = h.Edit("IDC_CONNECT_STRING");
    QCOMPARE(pEdit->text().size(), strLong.size());
    pEdit->setFocus();
    // End also drops a selection, so the "!" is added to the text instead of replacing it.
    h.PressKey(Qt::Key_End);
    QTest::keyClicks(pEdit, QStringLiteral("!"));
    h.PressKey(Qt::Key_Return);
    QVERIFY(h.m_prompter.m_asked.isEmpty());
    QVERIFY(h.IsAccepted());
    QCOMPARE(h.m_dlg.m_strConnectString, strLong + u'!');
}

void TestMudDefinitionDlg::helpRequestsTopic_data()
{
    QTest::addColumn<bool>("useKey");
    QTest::newRow("Help button") << false;
    QTest::newRow("F1") << true;
}

void TestMudDefinitionDlg::helpRequestsTopic()
{
    QFETCH(bool, useKey);
    QList<quint32> topics;
    SetHelpHandler([&](quint32 nContext) { topics.append(nContext); });
    // The handler refers to the local list, so it has to be removed before that list is gone. The
    // guard does so even when a failing check returns early.
    const auto removeHandler = qScopeGuard([] { SetHelpHandler({}); });
    Harness h;
    QVERIFY(h.Open());
    if (useKey)
        h.PressKey(Qt::Key_F1);
    else
        QTest::mouseClick(h.Button("ID_HELP"), Qt::LeftButton);
    // A shortcut presses its button with a visible delay.
    QTRY_COMPARE(topics, QList<quint32>{0x20083});
    // Asking for help must neither close the dialog nor check its fields.
    QVERIFY(h.m_dlg.isVisible());
    QVERIFY(h.m_prompter.m_asked.isEmpty());
}

// The widgets need a QApplication, which this macro creates. The functions defined after it belong
// to the class above all the same, where each is declared as a slot.
QTEST_MAIN(TestMudDefinitionDlg)
#include "tst_muddefinitiondlg.moc"

void TestMudDefinitionDlg::advancedOpensItsDialog()
{
    Harness h;
    h.m_dlg.m_bSecure = true;
    h.m_dlg.m_strCharset = QStringLiteral("CP437");
    QVERIFY(h.Open());
    // Values are copied out and compared after the dialog has closed, because a failing check
    // inside the lambda would leave the lambda and not the test.
    QString strTitle;
    QString strSecure;
    bool bChecked = false;
    QStringList charsets;
    QString strCurrent;
    QVERIFY(withAdvancedDialog(h, [&](QDialog* pDialog) {
        strTitle = pDialog->windowTitle();
        auto* pSecure = pDialog->findChild<QCheckBox*>("IDC_SECURE");
        auto* pCharset = pDialog->findChild<QComboBox*>("IDC_CHARSET");
        // Returning leaves the strings empty, so a missing control fails the comparisons below
        // instead of being dereferenced.
        if (!pSecure || !pCharset)
            return;
        strSecure = pSecure->text();
        bChecked = pSecure->isChecked();
        for (int i = 0; i < pCharset->count(); ++i)
            charsets.append(pCharset->itemText(i));
        strCurrent = pCharset->currentText();
    }));
    QCOMPARE(strTitle, QStringLiteral("Advanced Settings"));
    QCOMPARE(strSecure, QStringLiteral("Secure connection (TLS)"));
    QVERIFY(bChecked);
    // The order counts as well as the names, with "Automatic" first.
    QCOMPARE(charsets, (QStringList{"Automatic", "UTF-8", "ISO-8859-1", "ISO-8859-15", "Windows-1252", "CP437",
                                    "KOI8-R"}));
    QCOMPARE(strCurrent, QStringLiteral("CP437"));
    QVERIFY(h.m_dlg.isVisible());
}

void TestMudDefinitionDlg::advancedSettingsReturnOnOk_data()
{
    QTest::addColumn<bool>("bAdvancedOk");
    QTest::addColumn<bool>("bSecure");
    QTest::addColumn<QString>("charset");
    QTest::newRow("ok") << true << true << "KOI8-R";
    // The same changes are made in this row too; the expected values are those the dialog started
    // with.
    QTest::newRow("cancel") << false << false << "";
}

// The advanced dialog's OK hands its values to the definition dialog's
// members, which its own OK then returns; Cancel changes nothing.
void TestMudDefinitionDlg::advancedSettingsReturnOnOk()
{
    QFETCH(bool, bAdvancedOk);
    QFETCH(bool, bSecure);
    QFETCH(QString, charset);
    Harness h;
    QVERIFY(h.Open());
    QVERIFY(withAdvancedDialog(h, [&](QDialog* pDialog) {
        auto* pSecure = pDialog->findChild<QCheckBox*>("IDC_SECURE");
        auto* pCharset = pDialog->findChild<QComboBox*>("IDC_CHARSET");
        if (!pSecure || !pCharset)
            return;
        pSecure->setFocus();
        // Space toggles the box, which starts unchecked, so it ends up checked.
        QTest::keyClick(pSecure, Qt::Key_Space);
        pCharset->setCurrentText(QStringLiteral("KOI8-R"));
        // Return accepts the advanced dialog through its OK, Escape cancels it.
        QTest::keyClick(pDialog, bAdvancedOk ? Qt::Key_Return : Qt::Key_Escape);
    }));
    QVERIFY(h.m_dlg.isVisible());
    // The modal dialog had taken the activation. The next key goes to the focus widget, so the
    // definition dialog has to be active again first.
    h.m_dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.m_dlg));
    // Needed in both rows: the definition dialog is accepted even when the advanced one was
    // cancelled, so the members show what the cancel left.
    h.PressEnterInConnectString();
    QVERIFY(h.IsAccepted());
    QCOMPARE(h.m_dlg.m_bSecure, bSecure);
    QCOMPARE(h.m_dlg.m_strCharset, charset);
}
