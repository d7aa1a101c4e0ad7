#include "session/TavrinDoc.h"

#include "framework/Archive.h"
#include "framework/BlockingWait.h"
#include "framework/CmdUI.h"
#include "framework/CredentialStore.h"
#include "framework/Profile.h"
#include "framework/Prompter.h"
#include "framework/SecretWipe.h"
#include "framework/StringTable.h"
#include "framework/View.h"
#include "session/ChatSocket.h"
#include "session/MudExtension.h"
#include "session/OutputPane.h"
#include "session/SettingsEditor.h"
#include "res/CommandIds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstring>

namespace {

// Whether a field's text is still what its bytes from the file read as.
bool IsAsRead(const QString& strText, const QByteArray& raw)
{
    return strText.size() <= raw.size() && TextDecoder::DecodeAll(raw) == strText;
}

// Whether a field goes out as the bytes the file held: only bytes that are
// not UTF-8 (an older program's text, in a set of its own) and still read as
// the field's text. UTF-8 is text as we write it, and goes out in the
// session's character set like any other text.
bool IsSentAsRead(const QString& strText, const QByteArray& raw)
{
    return !QByteArrayView(raw).isValidUtf8() && IsAsRead(strText, raw);
}

constexpr qint64 kReceiveBlock = 1024;
// One notification reads at most this much before it hands the event loop
// back, so that a flooding host never freezes the windows.
constexpr int kBatchBlocks = 256;
constexpr qint64 kBatchBudgetNs = 4'000'000;
// How long the host's stream must pause before a held-back byte is shown.
constexpr int kFlushAfterMs = 100;

// A field's bytes for the file: as they were read while its text is still
// what they read as, else its text as UTF-8.
QByteArray StoredBytes(const QString& strText, const QByteArray& raw)
{
    return IsAsRead(strText, raw) ? raw : strText.toUtf8();
}

bool IsPercent(QChar ch) { return ch == u'%'; }
bool IsPercent(char ch) { return ch == '%'; }
bool StartsWith(QStringView line, const char* pszCode) { return line.startsWith(QLatin1StringView(pszCode)); }
bool StartsWith(QByteArrayView line, const char* pszCode) { return line.startsWith(QByteArrayView(pszCode)); }

// Expands %persona, %password and %% in a line; any other '%' is dropped.
// The line is text, whose runs between the codes are encoded by encode, or
// bytes as a file held them, copied as they are: the codes are ASCII, and an
// ASCII byte never stands inside another character in either form.
template <typename Line, typename Encode>
QByteArray Expand(Line line, Encode encode, const QByteArray& persona, const QByteArray& password)
{
    static constexpr const char* pszPersona = "persona";
    static constexpr const char* pszPassword = "password";
    QByteArray result;
    result.reserve(line.size());
    qsizetype nRun = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!IsPercent(line[i]))
            continue;
        result += encode(line.sliced(nRun, i - nRun));
        const Line rest = line.sliced(i + 1);
        if (!rest.isEmpty() && IsPercent(rest[0])) {
            result += '%';
            i += 1;
        } else if (StartsWith(rest, pszPersona)) {
            result += persona;
            i += qsizetype(std::strlen(pszPersona));
        } else if (StartsWith(rest, pszPassword)) {
            result += password;
            i += qsizetype(std::strlen(pszPassword));
        }
        nRun = i + 1;
    }
    result += encode(line.sliced(nRun));
    return result;
}

} // namespace

CTavrinDoc::CTavrinDoc()
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushAfterMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &CTavrinDoc::OnFlushTimer);
    Document::SetTitle(m_strName);
    m_filter.SetStyleState(&m_sgr);
}

CTavrinDoc::~CTavrinDoc()
{
    DestroySocket();
    WipePassword();
}

void CTavrinDoc::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The password lives in the credential store, never in the file.
        ar.WriteCounted(StoredBytes(m_strName, m_rawName));
        ar.WriteCounted(StoredBytes(m_strHostName, m_rawHostName));
        ar << m_nPort;
        ar.WriteCounted(StoredBytes(m_strPersona, m_rawPersona));
        ar << QString();
        ar.WriteCounted(StoredBytes(m_strConnectString, m_rawConnectString));
        ar << quint32(m_bAutoConnect ? 1 : 0);
        MudExtension advanced;
        advanced.bSecure = m_bSecure;
        advanced.strCharset = m_strCharset;
        advanced.listTrustedFingerprints = m_listTrustedFingerprints;
        advanced.Store(ar);
    } else {
        ar.ReadText(m_strName, m_rawName);
        ar.ReadText(m_strHostName, m_rawHostName);
        ar >> m_nPort;
        ar.ReadText(m_strPersona, m_rawPersona);
        ar.ReadText(m_strPassword, m_rawPassword);
        ar.ReadText(m_strConnectString, m_rawConnectString);
        ar >> m_bAutoConnect;
        // What follows the seven fields counts only as a block of ours.
        const MudExtension advanced =
            ar.Failed() ? MudExtension() : MudExtension::Parse(ar.Remaining()).value_or(MudExtension());
        m_bSecure = advanced.bSecure;
        m_strCharset = advanced.strCharset;
        m_listTrustedFingerprints = advanced.listTrustedFingerprints;
    }
}

void CTavrinDoc::SetTitle(const QString&)
{
    Document::SetTitle(m_strName);
}

QString CTavrinDoc::GetDefaultExtension() const
{
    return LoadString(IDR_MUDTYPE).section(QLatin1Char('\n'), 4, 4);
}

bool CTavrinDoc::OnCmdMsg(int nID, CmdUI* pCmdUI)
{
    switch (nID) {
    case ID_FILE_SETTINGS:
        if (!pCmdUI)
            OnFileSettings();
        return true;
    case ID_SESSION_CONNECT:
        if (pCmdUI)
            OnUpdateSessionConnect(pCmdUI);
        else
            OnSessionConnect();
        return true;
    case ID_SESSION_LOG:
        if (pCmdUI)
            OnUpdateSessionLog(pCmdUI);
        else
            OnSessionLog();
        return true;
    default:
        return Document::OnCmdMsg(nID, pCmdUI);
    }
}

QString CTavrinDoc::CredentialKey() const
{
    return QStringLiteral("%1@%2:%3").arg(m_strPersona, m_strHostName).arg(m_nPort);
}

bool CTavrinDoc::OnNewDocument()
{
    Document::OnNewDocument();
    const bool bConfirmed = EditSettings();
    if (bConfirmed && m_bAutoConnect)
        ConnectToHost(m_strHostName, m_nPort);
    return bConfirmed;
}

bool CTavrinDoc::EditSettings()
{
    MudSettings settings;
    settings.strName = m_strName;
    settings.strHostName = m_strHostName;
    settings.nPort = m_nPort;
    settings.strPersona = m_strPersona;
    settings.strPassword = m_strPassword;
    settings.strConnectString = m_strConnectString;
    settings.bAutoConnect = m_bAutoConnect;
    settings.bSecure = m_bSecure;
    settings.strCharset = m_strCharset;
    if (!SettingsEditor::Current()->Edit(settings))
        return false;
    m_strName = settings.strName;
    m_strHostName = settings.strHostName;
    m_nPort = settings.nPort;
    m_strPersona = settings.strPersona;
    m_strPassword = settings.strPassword;
    m_strConnectString = settings.strConnectString;
    m_bAutoConnect = settings.bAutoConnect;
    m_bSecure = settings.bSecure;
    m_strCharset = settings.strCharset;
    WipeSecret(settings.strPassword);
    m_bChanged = true;
    SetTitle(m_strName);
    BindHistory();
    return true;
}

void CTavrinDoc::BindHistory()
{
    m_history.SetMaxLines(Profile::GetProfileInt(QStringLiteral("Preferences"), QStringLiteral("HistorySize"),
                                                 CommandHistory::kDefaultMaxLines));
    m_history.SetFilePath(CommandHistory::FileForKey(CredentialKey()));
}

void CTavrinDoc::OnFileSettings()
{
    EditSettings();
}

bool CTavrinDoc::OnOpenDocument(const QString& strPathName)
{
    if (!Document::OnOpenDocument(strPathName))
        return false;
    SetTitle(m_strName);
    BindHistory();
    // A password kept in the clear (an old file) is taken as it is.
    if (m_strPassword.isEmpty())
        FetchPassword();
    if (m_bAutoConnect)
        ConnectToHost(m_strHostName, m_nPort);
    return true;
}

bool CTavrinDoc::OnSaveDocument(const QString& strPathName)
{
    const bool bSaved = Document::OnSaveDocument(strPathName);
    if (bSaved)
        StorePassword();
    m_bChanged = !bSaved;
    return bSaved;
}

void CTavrinDoc::FetchPassword()
{
    CredentialStore* pStore = CredentialStore::Instance();
    QString strSecret;
    switch (pStore->Read(CredentialKey(), strSecret)) {
    case CredentialStore::Status::Ok:
        m_strPassword = strSecret;
        break;
    case CredentialStore::Status::NotFound:
        break;
    case CredentialStore::Status::Unavailable:
        m_bPasswordUnknown = true;
        if (pStore->TakeUnavailableNotice())
            TavrinMessageBox(IDS_CREDENTIALS_UNAVAILABLE);
        break;
    }
}

void CTavrinDoc::StorePassword()
{
    CredentialStore* pStore = CredentialStore::Instance();
    if (m_strPassword.isEmpty()) {
        if (!m_bPasswordUnknown)
            pStore->Remove(CredentialKey());
        return;
    }
    if (pStore->Write(CredentialKey(), m_strPassword) == CredentialStore::Status::Ok)
        m_bPasswordUnknown = false;
    else
        TavrinMessageBox(IDS_CREDENTIALS_NOT_SAVED);
}

void CTavrinDoc::OnCloseDocument()
{
    if (IsConnected())
        Disconnect();
    m_history.Flush();
    WipePassword();
    StopLog();
    Document::OnCloseDocument();
}

void CTavrinDoc::WipePassword()
{
    WipeSecret(m_strPassword);
    WipeSecret(m_rawPassword);
}

bool CTavrinDoc::SaveModified()
{
    // The definition's own flag decides, not the framework's.
    return !m_bChanged || AskToSave();
}

void CTavrinDoc::DestroySocket()
{
    delete m_pSocket;
    m_pSocket = nullptr;
}

bool CTavrinDoc::ConnectToHost(const QString& strHostName, quint32 nPort)
{
    // The retry prompt belongs to the connect: nothing handed over meanwhile
    // runs inside it.
    const BlockingWait blocking;
    DestroySocket();
    m_pSocket = new CChatSocket(this);
    if (!m_pSocket->Create(m_bSecure)) {
        DestroySocket();
        TavrinMessageBox(IDS_SOCKET_CREATE_FAILED);
        return false;
    }
    m_pSocket->SetTrustedFingerprints(m_listTrustedFingerprints);
    while (!m_pSocket->Connect(strHostName, nPort)) {
        if (TrustCertificate())
            continue;
        if (TavrinMessageBox(IDS_CONNECT_RETRY, Prompter::Buttons::YesNo) != Prompter::Answer::Yes) {
            DestroySocket();
            return false;
        }
    }
    m_filter.Reset();
    m_sgr.Reset();
    m_runBuilder.Reset();
    m_stream.Start(Charset::FromName(m_strCharset).value_or(Charset()), m_pSocket->IsSecure(), m_nWindowColumns,
                   m_nWindowRows);
    m_decoder.SetCharset(m_stream.GetCharset());
    SetInputMasked(false);
    m_bConnected = true;
    StartAutoLog();
    if (!m_strConnectString.isEmpty())
        SendLine(m_strConnectString);
    UpdateAllViews(nullptr);
    return true;
}

// The connect failed on a certificate that could not be verified: the user
// may trust it for this definition, and the connect is tried again.
bool CTavrinDoc::TrustCertificate()
{
    if (!m_pSocket->UntrustedCertificate())
        return false;
    CertificateInfo certificate = *m_pSocket->UntrustedCertificate();
    certificate.bChanged = !m_listTrustedFingerprints.isEmpty();
    if (!Prompter::Current()->AskTrustCertificate(certificate))
        return false;
    m_listTrustedFingerprints.append(certificate.fingerprint);
    m_bChanged = true;
    m_pSocket->SetTrustedFingerprints(m_listTrustedFingerprints);
    return true;
}

void CTavrinDoc::Disconnect()
{
    FlushDecoder();
    if (m_pSocket)
        m_pSocket->Close();
    m_bConnected = false;
    // The host's echo ends with the connection.
    SetInputMasked(false);
    UpdateAllViews(nullptr);
}

void CTavrinDoc::OnHostClosed(int)
{
    // A connection ends once, however many ways its end is noticed.
    if (!m_bConnected)
        return;
    m_bConnected = false;
    SetInputMasked(false);
    FlushDecoder();
    TavrinMessageBox(IDS_HOST_CLOSED);
    UpdateAllViews(nullptr);
}

void CTavrinDoc::OnSessionConnect()
{
    if (IsConnected())
        Disconnect();
    else
        ConnectToHost(m_strHostName, m_nPort);
}

void CTavrinDoc::OnUpdateSessionConnect(CmdUI* pCmdUI)
{
    pCmdUI->SetText(LoadString(IsConnected() ? IDS_DISCONNECT_MENU : IDS_CONNECT_MENU));
    pCmdUI->Enable(true);
}

void CTavrinDoc::ReadFromHost()
{
    ReadBlocks(kBatchBlocks, kBatchBudgetNs);
    // Qt reports new data once; what this batch left unread is read in the
    // next turn of the event loop.
    if (m_pSocket && m_pSocket->BytesAvailable() > 0)
        m_pSocket->PostReceive();
}

void CTavrinDoc::ReadAllFromHost()
{
    while (m_pSocket && ReadBlocks(kBatchBlocks, kBatchBudgetNs) > 0) {
    }
}

qint64 CTavrinDoc::ReadBlocks(int nMaxBlocks, qint64 nBudgetNs)
{
    if (!m_pSocket)
        return 0;
    QElapsedTimer timer;
    timer.start();
    QByteArray filtered;
    char buffer[kReceiveBlock];
    qint64 nTotal = 0;
    for (int i = 0; i < nMaxBlocks && timer.nsecsElapsed() < nBudgetNs; ++i) {
        const qint64 n = m_pSocket->Receive(buffer, kReceiveBlock);
        if (n < 0) {
            // A failed read is the end of the connection; nothing was received.
            Deliver(filtered);
            OnHostClosed(-1);
            return nTotal;
        }
        if (n == 0)
            break;
        nTotal += n;
        if (!TakeFromHost(QByteArrayView(buffer, n), filtered)) {
            Deliver(filtered, true);
            OnHostDataBroken();
            return nTotal;
        }
    }
    Deliver(filtered);
    AnswerHost();
    return nTotal;
}

void CTavrinDoc::ShowReceived(QByteArray block)
{
    QByteArray filtered;
    const bool bRead = TakeFromHost(block, filtered);
    Deliver(filtered, !bRead);
    if (bRead)
        AnswerHost();
    else
        OnHostDataBroken();
}

// The block through the telnet protocol (and inflated, if compressed) into
// the filter. Where the host changes the character set, what came before
// is shown in the old one first.
bool CTavrinDoc::TakeFromHost(QByteArrayView block, QByteArray& filtered)
{
    const bool bRead = m_stream.Receive(
        block, [&](QByteArrayView plain) { m_filter.Filter(plain, filtered); },
        [&](const Charset& charset) {
            Deliver(filtered, true);
            filtered.resize(0);
            m_decoder.SetCharset(charset);
        });
    SetInputMasked(m_stream.IsHostEchoing());
    return bRead;
}

// Sent once a batch is shown: a send waits, and what it waits for may read
// the socket again.
void CTavrinDoc::AnswerHost()
{
    const QByteArray replies = m_stream.TakeReplies();
    // Answers go out behind what is queued, without waiting for it.
    if (!replies.isEmpty() && m_pSocket && m_bConnected)
        m_pSocket->Queue(replies);
}

// The host's compressed data cannot be read: the connection ends as if the
// host had closed it, and nothing more of it is shown.
void CTavrinDoc::OnHostDataBroken()
{
    if (!m_bConnected)
        return;
    m_pSocket->Close();
    m_bConnected = false;
    SetInputMasked(false);
    TavrinMessageBox(IDS_HOST_DATA_UNREADABLE);
    UpdateAllViews(nullptr);
}

void CTavrinDoc::Deliver(const QByteArray& filtered, bool bFlush)
{
    QString strText;
    StyleRuns runs;
    m_runBuilder.Decode(m_decoder, filtered, m_sgr.TakeChanges(), strText, runs);
    if (bFlush)
        m_runBuilder.Flush(m_decoder, strText, runs);
    else
        m_flushTimer.start();
    if (strText.isEmpty())
        return;
    ShowInPanes(strText, runs);
}

// A character cut off at the end of what came is shown once the stream
// pauses or ends: the host may never send the rest.
void CTavrinDoc::FlushDecoder()
{
    m_flushTimer.stop();
    Deliver(QByteArray(), true);
}

void CTavrinDoc::OnFlushTimer()
{
    // Nothing is shown from inside a connect or a send (a log that fails
    // would open its message there): the pause is looked at again later.
    if (BlockingWait::IsActive() || (m_pSocket && m_pSocket->BytesAvailable() > 0))
        m_flushTimer.start();
    else
        FlushDecoder();
}

void CTavrinDoc::ShowInPanes(const QString& strText, const StyleRuns& runs)
{
    // Panes may close while others are served; work on a copy.
    const QList<View*> views = GetViews();
    for (View* pView : views) {
        if (auto* pPane = dynamic_cast<OutputPane*>(pView); pPane && GetViews().contains(pView)) {
            if (runs.isEmpty())
                pPane->AppendText(strText);
            else
                pPane->AppendStyledText(strText, runs);
        }
    }
    // A failed write closes the log, so its message comes once. It is told
    // from the event loop, after any wait, never from inside the reading of
    // a block, where the box's own event loop could read the host again.
    if (IsLogging() && !m_log.Write(strText, runs)) {
        QTimer::singleShot(0, this, [this, strMessage = m_log.Message()] {
            BlockingWait::RunWhenIdle(this, [strMessage] { TavrinMessageBox(strMessage); });
        });
    }
}

bool CTavrinDoc::StartLog(const QString& strPath)
{
    if (m_log.Open(strPath, QDateTime::currentDateTime()))
        return true;
    TavrinMessageBox(m_log.Message());
    return false;
}

void CTavrinDoc::OnSessionLog()
{
    if (IsLogging()) {
        StopLog();
        return;
    }
    const QString strPath = Prompter::Current()->AskLogFileName(
        SessionLog::FileNameFor(m_strName, QDate::currentDate(), SessionLog::Format::Text));
    if (!strPath.isEmpty())
        StartLog(strPath);
}

void CTavrinDoc::OnUpdateSessionLog(CmdUI* pCmdUI)
{
    pCmdUI->SetText(LoadString(IsLogging() ? IDS_STOP_LOG_MENU : IDS_LOG_MENU));
    pCmdUI->Enable(true);
}

// With the AutoLog preference, a session logs from its connect on, into a
// file of the definition and the day in the AutoLog folder.
void CTavrinDoc::StartAutoLog()
{
    const QString kPreferences = QStringLiteral("Preferences");
    if (IsLogging() || !Profile::GetProfileInt(kPreferences, QStringLiteral("AutoLog"), 0))
        return;
    const QString strFolder = Profile::GetProfileString(kPreferences, QStringLiteral("AutoLogFolder"));
    if (!strFolder.isEmpty())
        StartLog(QDir(strFolder).filePath(
            SessionLog::FileNameFor(m_strName, QDate::currentDate(), SessionLog::Format::Text)));
}

void CTavrinDoc::SetInputMasked(bool bMasked)
{
    if (m_bInputMasked == bMasked)
        return;
    m_bInputMasked = bMasked;
    emit InputMaskedChanged(bMasked);
}

void CTavrinDoc::SetWindowSize(int nColumns, int nRows)
{
    m_nWindowColumns = qMax(1, nColumns);
    m_nWindowRows = qMax(1, nRows);
    if (!m_bConnected)
        return;
    m_stream.SetWindowSize(m_nWindowColumns, m_nWindowRows);
    AnswerHost();
}

bool CTavrinDoc::SendLine(const QString& strLine)
{
    const BlockingWait blocking;
    if (!IsConnected()) {
        if (TavrinMessageBox(IDS_ASK_TO_CONNECT, Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
            return false;
        if (!ConnectToHost(m_strHostName, m_nPort))
            return false;
    }
    QByteArray line = ExpandToBytes(strLine);
    line.append('\n');
    // A failed send changes nothing: the host's close, if it comes, says the rest.
    const qint64 nSent = m_pSocket->Send(line);
    if (nSent == Socket::kSendRefused)
        TavrinMessageBox(IDS_HOST_NOT_READING);
    return nSent >= 0;
}

void CTavrinDoc::SendCommand(const QString& strLine, bool bEcho)
{
    const bool bMasked = IsInputMasked();
    // Not sent: the user declined to connect, the connect failed, or the
    // host is not reading; nothing went out.
    // A line that holds the stored password in the clear is not kept or shown either.
    if (!SendLine(strLine) || bMasked || (!m_strPassword.isEmpty() && strLine.contains(m_strPassword)))
        return;
    m_history.Add(strLine);
    if (bEcho) {
        // What was typed, codes unexpanded, as a line of its own style.
        TextStyle echo;
        echo.nFlags = TextStyle::Echo;
        StyleRuns runs;
        if (!strLine.isEmpty())
            runs.append(StyleRun{0, strLine.size(), echo});
        ShowInPanes(strLine + QLatin1String("\r\n"), runs);
    }
}

QString CTavrinDoc::ExpandLine(QString strLine) const
{
    static const QString strPersona = QStringLiteral("persona");
    static const QString strPassword = QStringLiteral("password");
    QString strResult;
    strResult.reserve(strLine.size());
    const QStringView line(strLine);
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != QLatin1Char('%')) {
            strResult += line[i];
            continue;
        }
        const QStringView rest = line.mid(i + 1);
        if (rest.startsWith(QLatin1Char('%'))) {
            strResult += QLatin1Char('%');
            i += 1;
        } else if (rest.startsWith(strPersona)) {
            strResult += m_strPersona;
            i += strPersona.size();
        } else if (rest.startsWith(strPassword)) {
            strResult += m_strPassword;
            i += strPassword.size();
        }
        // Any other '%' is dropped.
    }
    return strResult;
}

QByteArray CTavrinDoc::EncodeText(QStringView strText) const
{
    return m_stream.GetCharset().Encode(strText);
}

QByteArray CTavrinDoc::ExpandToBytes(const QString& strLine) const
{
    const auto encode = [this](QStringView text) { return EncodeText(text); };
    const auto stored = [&encode](const QString& strText, const QByteArray& raw) {
        return IsSentAsRead(strText, raw) ? raw : encode(strText);
    };
    const QByteArray persona = stored(m_strPersona, m_rawPersona);
    const QByteArray password = stored(m_strPassword, m_rawPassword);
    if (strLine == m_strConnectString && IsSentAsRead(m_strConnectString, m_rawConnectString))
        return Expand(QByteArrayView(m_rawConnectString), [](QByteArrayView bytes) { return bytes; },
                      persona, password);
    return Expand(QStringView(strLine), encode, persona, password);
}
