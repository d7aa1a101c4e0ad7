#include "session/ChatSocket.h"

#include "session/TavrinDoc.h"

CChatSocket::CChatSocket(CTavrinDoc* pDoc)
    : m_pDoc(pDoc)
{
}

void CChatSocket::OnReceive(int nErrorCode)
{
    Socket::OnReceive(nErrorCode);
    m_pDoc->ReadFromHost();
}

void CChatSocket::OnClose(int nErrorCode)
{
    Socket::OnClose(nErrorCode);
    // Whatever the host sent before it closed is shown before the message.
    m_pDoc->ReadAllFromHost();
    m_pDoc->OnHostClosed(nErrorCode);
}
