#pragma once

#include "framework/Document.h"
#include "framework/CharsetDecoder.h"
#include "session/CommandHistory.h"
#include "session/HostStream.h"
#include "session/InboundFilter.h"
#include "session/SessionLog.h"
#include "session/SgrState.h"
#include "session/StyleRunBuilder.h"
#include "session/TextStyle.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>

class CChatSocket;
class CmdUI;

// The session document: one mud definition, kept in a .mud file, and the
// session's connection to its host with the text flowing both ways.
class CTavrinDoc : public Document
{
    Q_OBJECT

public:
    CTavrinDoc();
    ~CTavrinDoc() override;

    CChatSocket* m_pSocket = nullptr;
    QString m_strHostName = QStringLiteral("unknown");
    quint32 m_nPort = 0;
    QString m_strName = QStringLiteral("untitled");
    QString m_strPersona;
    QString m_strPassword;
    QString m_strConnectString;
    bool m_bChanged = false;
    bool m_bConnected = false;
    qint32 m_bAutoConnect = 0;

    // Advanced settings, kept after the seven fields only when not default.
    bool m_bSecure = false;           // connect with TLS
    QString m_strCharset;             // empty: automatic (UTF-8, else Windows-1252)
    QList<QByteArray> m_listTrustedFingerprints; // SHA-256 of certificates the user trusted (32-byte digests)

    // The definition and its file.
    void Serialize(Archive& ar) override;
    void SetTitle(const QString& strTitle) override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& strPathName) override;
    bool OnSaveDocument(const QString& strPathName) override;
    void OnCloseDocument() override;
    bool SaveModified() override;
    QString GetDefaultExtension() const override;
    bool OnCmdMsg(int nID, CmdUI* pCmdUI) override;

    // The key of this definition's password in the credential store.
    QString CredentialKey() const;

    // Editing the definition.
    bool EditSettings();
    void OnFileSettings();

    // The connection.
    bool ConnectToHost(const QString& strHostName, quint32 nPort);
    void Disconnect();
    bool IsConnected() const { return m_bConnected; }
    void OnHostClosed(int nErrorCode);
    void OnSessionConnect();
    void OnUpdateSessionConnect(CmdUI* pCmdUI);

    // The text both ways.
    void ReadFromHost();
    // Reads and shows everything the socket still holds.
    void ReadAllFromHost();
    void ShowReceived(QByteArray block);
    // True when the line went out, or waits in the socket's queue to.
    bool SendLine(const QString& strLine);
    // A command the user typed: sent as a line, then, if it went out and the
    // input is not masked, kept in the history and shown in the session's
    // panes as typed when bEcho.
    void SendCommand(const QString& strLine, bool bEcho);
    // The commands sent on this definition, shared by its windows.
    CommandHistory& GetHistory() { return m_history; }
    QString ExpandLine(QString strLine) const;
    // The bytes a line goes out as: expanded as ExpandLine does, with the
    // persona and password as the file holds them while they are unchanged
    // and not UTF-8 (an older program's bytes), and the rest of the text
    // encoded by EncodeText. The connect string, unchanged and not UTF-8,
    // goes out as the file holds it too.
    QByteArray ExpandToBytes(const QString& strLine) const;
    // Text as the session sends it.
    QByteArray EncodeText(QStringView strText) const;

    // While the host echoes for us (telnet ECHO), typed input is hidden and
    // never kept, echoed or logged.
    bool IsInputMasked() const { return m_bInputMasked; }
    void SetInputMasked(bool bMasked);
    // The active output pane's size in characters, for the host (NAWS).
    void SetWindowSize(int nColumns, int nRows);
    // Shows text with its style runs in every output pane of the session.
    void ShowInPanes(const QString& strText, const StyleRuns& runs);

    // The session's log of what its panes show.
    bool IsLogging() const { return m_log.IsOpen(); }
    bool StartLog(const QString& strPath);
    void StopLog() { m_log.Close(); }
    void OnSessionLog();
    void OnUpdateSessionLog(CmdUI* pCmdUI);

signals:
    void InputMaskedChanged(bool bMasked);

private:
    void FetchPassword();
    // Overwrites, then empties, every copy of the password the document holds.
    void WipePassword();
    void StorePassword();
    void DestroySocket();
    bool TrustCertificate();
    void StartAutoLog();
    qint64 ReadBlocks(int nMaxBlocks, qint64 nBudgetNs);
    void Deliver(const QByteArray& filtered, bool bFlush = false);
    void FlushDecoder();
    void OnFlushTimer();
    bool TakeFromHost(QByteArrayView block, QByteArray& filtered);
    void AnswerHost();
    void OnHostDataBroken();

    void BindHistory();

    HostStream m_stream;
    InboundFilter m_filter;
    CharsetDecoder m_decoder;
    SgrState m_sgr;
    StyleRunBuilder m_runBuilder;
    CommandHistory m_history;
    QTimer m_flushTimer;
    SessionLog m_log;
    // The store could not be asked for the password when the file was
    // opened, so an empty password says nothing about what the store holds.
    bool m_bPasswordUnknown = false;
    // Each string field's bytes as the file held them. A field whose text is
    // still what they read as is written back, and sent, as these bytes.
    QByteArray m_rawName;
    QByteArray m_rawHostName;
    QByteArray m_rawPersona;
    QByteArray m_rawPassword;
    QByteArray m_rawConnectString;
    bool m_bInputMasked = false;
    int m_nWindowColumns = 80;
    int m_nWindowRows = 24;
};
