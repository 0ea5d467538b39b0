#pragma once

class QTabWidget;
class QWidget;

// Gives the operation screens and the log viewer one owner: each becomes a tab page of the main
// window's `pages`, in the order the screens are created.
class TabManager
{
public:
    virtual ~TabManager() = default;

    // Appends a page titled with the form's caption, puts the form on it (filling it) and shows it.
    // Returns 0 (-1 when there is no main window to put it on).
    int AddForm(QWidget* form);

    // The main window hands over its tab control when it is made.
    void SetPages(QTabWidget* pages) { pages_ = pages; }

private:
    QTabWidget* pages_ = nullptr;
};

extern TabManager tabManager;
