#pragma once

#include "framework/Socket.h"

class CTavrinDoc;

// The socket of one session: passes its notifications on to the document.
class CChatSocket : public Socket
{
    Q_OBJECT

public:
    explicit CChatSocket(CTavrinDoc* pDoc);

    CTavrinDoc* const m_pDoc;

protected:
    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;
};
