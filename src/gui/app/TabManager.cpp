#include "app/TabManager.h"

#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

TabManager tabManager;

int TabManager::AddForm(QWidget* form)
{
    if (!pages_)
        return -1; // no main window (a screen tested on its own)
    auto* page = new QWidget(pages_);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    form->setWindowFlags(Qt::Widget); // no border of its own
    layout->addWidget(form);
    pages_->addTab(page, form->windowTitle());
    form->show();
    return 0;
}
