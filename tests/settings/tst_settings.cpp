// Editing a definition: what OK and Cancel do to the document.

#include "session/SettingsEditor.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/ScriptedPrompter.h"
#include "tests/support/FakeHost.h"

#include <QTest>

#include <optional>

namespace {

// Confirms with the given settings, or cancels when there are none; records
// what it was shown.
class ScriptedEditor final : public SettingsEditor
{
public:
    // Takes the place of the installed editor for its own lifetime and keeps the one it displaced
    // for the destructor to put back. Editors that overlap must therefore go in reverse order, as
    // locals do.
    ScriptedEditor() { m_pOld = SettingsEditor::Install(this); }
    ~ScriptedEditor() override { SettingsEditor::Install(m_pOld); }

    bool Edit(MudSettings& settings) override
    {
        // Copied before the cancel check and before the overwrite, so m_shown holds the incoming
        // values whichever way the edit ends.
        m_shown = settings;
        if (!m_result)
            return false;
        settings = *m_result;
        return true;
    }

    // Left empty means Cancel, so a test that sets nothing here is testing Cancel.
    std::optional<MudSettings> m_result;
    MudSettings m_shown;

private:
    SettingsEditor* m_pOld = nullptr;
};

// bSecure and strCharset keep their MudSettings defaults; a test that needs them sets them on the
// result.
MudSettings Edited(quint16 nPort, qint32 bAutoConnect)
{
    MudSettings settings;
    settings.strName = QStringLiteral("Dark Keep");
    settings.strHostName = QStringLiteral("127.0.0.1");
    settings.nPort = nPort;
    settings.strPersona = QStringLiteral("Bob");
    settings.strPassword = QStringLiteral("pw");
    // The placeholders are filled in on connecting: with Bob and pw the host receives "connect Bob
    // pw".
    settings.strConnectString = QStringLiteral("connect %persona %password");
    settings.bAutoConnect = bAutoConnect;
    return settings;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void okTakesEveryValueAndMarksTheDocument()
    {
        ScriptedEditor editor;
        editor.m_result = Edited(4201, 0);
        editor.m_result->bSecure = true;
        editor.m_result->strCharset = QStringLiteral("CP437");
        CTavrinDoc doc;
        doc.m_strCharset = QStringLiteral("UTF-8");
        QVERIFY(doc.EditSettings());
        // The editor was given the document's earlier charset, although the document has CP437 by
        // now.
        QCOMPARE(editor.m_shown.strCharset, QStringLiteral("UTF-8"));
        QVERIFY(doc.m_bSecure);
        QCOMPARE(doc.m_strCharset, QStringLiteral("CP437"));
        QCOMPARE(editor.m_shown.strName, QStringLiteral("untitled"));
        QCOMPARE(editor.m_shown.strHostName, QStringLiteral("unknown"));
        QCOMPARE(doc.m_strName, QStringLiteral("Dark Keep"));
        QCOMPARE(doc.GetTitle(), QStringLiteral("Dark Keep"));
        QCOMPARE(doc.m_nPort, 4201u);
        QCOMPARE(doc.m_strPassword, QStringLiteral("pw"));
        QVERIFY(doc.m_bChanged);
    }

    void okWithoutChangesStillMarksTheDocument()
    {
        ScriptedEditor editor;
        CTavrinDoc doc;
        // Name and host come from the document; the other fields stay at the MudSettings defaults.
        MudSettings same;
        same.strName = doc.m_strName;
        same.strHostName = doc.m_strHostName;
        editor.m_result = same;
        QVERIFY(doc.EditSettings());
        QVERIFY(doc.m_bChanged);
    }

    void cancelLeavesTheDocument()
    {
        ScriptedEditor editor;
        CTavrinDoc doc;
        // Set directly on the document, which leaves m_bChanged false; the last check depends on
        // that.
        doc.m_strPersona = QStringLiteral("Alice");
        QVERIFY(!doc.EditSettings());
        QCOMPARE(doc.m_strPersona, QStringLiteral("Alice"));
        QVERIFY(!doc.m_bChanged);
    }

    void newDocumentWithAutoConnectConnects()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        ScriptedEditor editor;
        // The host must exist first, since its port goes into the settings.
        editor.m_result = Edited(host.port(), 1);
        CTavrinDoc doc;
        QVERIFY(doc.OnNewDocument());
        QVERIFY(doc.IsConnected());
        QVERIFY(host.waitForReceived("connect Bob pw\n"));
        QVERIFY(prompter.m_asked.isEmpty());
    }

    void cancelledNewDocumentIsRefused()
    {
        FakeHost host;
        // With no m_result the edit is cancelled, and OnNewDocument has to pass that on as false.
        ScriptedEditor editor;
        CTavrinDoc doc;
        QVERIFY(!doc.OnNewDocument());
        QVERIFY(!doc.IsConnected());
        QCOMPARE(host.connectionCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
