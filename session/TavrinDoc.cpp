#include "session/TavrinDoc.h"

#include "framework/Archive.h"
#include "framework/CmdUI.h"
#include "framework/CredentialStore.h"
#include "framework/Prompter.h"
#include "framework/StringTable.h"
#include "framework/View.h"
#include "session/ChatSocket.h"
#include "session/OutputPane.h"
#include "session/SettingsEditor.h"
#include "res/CommandIds.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

constexpr qint64 kReceiveBlock = 1024;
// One notification reads at most this much before it hands the event loop
// back, so that a flooding host never freezes the windows.
constexpr int kBatchBlocks = 256;
constexpr qint64 kBatchBudgetNs = 4'000'000;

} // namespace

CTavrinDoc::CTavrinDoc()
{
    Document::SetTitle(m_strName);
    m_filter.SetStyleState(&m_sgr);
}

CTavrinDoc::~CTavrinDoc()
{
    DestroySocket();
}

void CTavrinDoc::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The password lives in the credential store, never in the file.
        ar << m_strName << m_strHostName << m_nPort << m_strPersona << QString()
           << m_strConnectString << quint32(m_bAutoConnect ? 1 : 0);
    } else {
        ar >> m_strName >> m_strHostName >> m_nPort >> m_strPersona >> m_strPassword
           >> m_strConnectString >> m_bAutoConnect;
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
    if (!SettingsEditor::Current()->Edit(settings))
        return false;
    m_strName = settings.strName;
    m_strHostName = settings.strHostName;
    m_nPort = settings.nPort;
    m_strPersona = settings.strPersona;
    m_strPassword = settings.strPassword;
    m_strConnectString = settings.strConnectString;
    m_bAutoConnect = settings.bAutoConnect;
    m_bChanged = true;
    SetTitle(m_strName);
    return true;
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
    Document::OnCloseDocument();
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
    DestroySocket();
    m_pSocket = new CChatSocket(this);
    if (!m_pSocket->Create()) {
        DestroySocket();
        TavrinMessageBox(IDS_SOCKET_CREATE_FAILED);
        return false;
    }
    while (!m_pSocket->Connect(strHostName, nPort)) {
        if (TavrinMessageBox(IDS_CONNECT_RETRY, Prompter::Buttons::YesNo) != Prompter::Answer::Yes) {
            DestroySocket();
            return false;
        }
    }
    m_filter.Reset();
    m_decoder.Reset();
    m_sgr.Reset();
    m_runBuilder.Reset();
    m_bConnected = true;
    if (!m_strConnectString.isEmpty())
        SendLine(m_strConnectString);
    UpdateAllViews(nullptr);
    return true;
}

void CTavrinDoc::Disconnect()
{
    if (m_pSocket)
        m_pSocket->Close();
    m_bConnected = false;
    UpdateAllViews(nullptr);
}

void CTavrinDoc::OnHostClosed(int)
{
    // A connection ends once, however many ways its end is noticed.
    if (!m_bConnected)
        return;
    m_bConnected = false;
    Deliver(QByteArray(), true);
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
    if (m_pSocket && m_pSocket->BytesAvailable() > 0 && !m_bReadPosted) {
        m_bReadPosted = true;
        QTimer::singleShot(0, this, [this] {
            m_bReadPosted = false;
            if (m_pSocket)
                ReadFromHost();
        });
    }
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
        m_filter.Filter(QByteArrayView(buffer, n), filtered);
    }
    Deliver(filtered);
    return nTotal;
}

void CTavrinDoc::ShowReceived(QByteArray block)
{
    QByteArray filtered;
    m_filter.Filter(block, filtered);
    Deliver(filtered);
}

void CTavrinDoc::Deliver(const QByteArray& filtered, bool bFlush)
{
    QString strText;
    StyleRuns runs;
    m_runBuilder.Decode(m_decoder, filtered, m_sgr.TakeChanges(), strText, runs);
    if (bFlush)
        m_runBuilder.Flush(m_decoder, strText, runs);
    if (strText.isEmpty())
        return;
    ShowInPanes(strText, runs);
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
}

void CTavrinDoc::SendLine(const QString& strLine)
{
    if (!IsConnected()) {
        if (TavrinMessageBox(IDS_ASK_TO_CONNECT, Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
            return;
        if (!ConnectToHost(m_strHostName, m_nPort))
            return;
    }
    QByteArray line = ExpandLine(strLine).toUtf8();
    line.append('\n');
    // A failed send changes nothing: the host's close, if it comes, says the rest.
    m_pSocket->Send(line);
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
