/*
 * Detaches a dying view from its document and gives the update hooks defaults.
 */
#include "framework/View.h"

#include "framework/Document.h"

View::~View()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void View::OnUpdate(View*, qintptr, QObject*)
{
}

void View::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}
