#pragma once

#include "framework/Document.h"
#include "framework/TextDecoder.h"
#include "session/InboundFilter.h"

#include <QByteArray>
#include <QString>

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
    void SendLine(const QString& strLine);
    QString ExpandLine(QString strLine) const;

private:
    void FetchPassword();
    void StorePassword();
    void DestroySocket();
    qint64 ReadBlocks(int nMaxBlocks, qint64 nBudgetNs);
    void Deliver(const QByteArray& filtered, bool bFlush = false);

    InboundFilter m_filter;
    TextDecoder m_decoder;
    bool m_bReadPosted = false;
    // The store could not be asked for the password when the file was
    // opened, so an empty password says nothing about what the store holds.
    bool m_bPasswordUnknown = false;
};
