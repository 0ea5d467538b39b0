#pragma once

#include <QStringList>
#include <QWidget>

#include <string>

class QFileDialog;
class QLabel;
class QLineEdit;
class QToolButton;

// A file path that is a setting: a label, an edit box that writes the setting on every change (so
// the setting always equals the box), and "..." to choose an existing file. The dialog is kept, so
// it opens where it was left, unless the directory of the setting's path exists: then it starts
// there.
class FileSettingField : public QWidget
{
    Q_OBJECT
public:
    // The object names of the box and of its "..." button.
    struct Names
    {
        const char* edit;
        const char* select;
    };

    // nameFilters as QFileDialog takes them ("WAVE files (*.wav)", "All files (*)"). The dialog is
    // named openDialog.
    FileSettingField(const char* labelText, std::string& setting, const QStringList& nameFilters, Names names,
                     QWidget* parent);

private:
    // The box changed: the setting follows.
    void EditChanged(const QString& text);
    // Runs the dialog; a confirmed file goes into the box (and so into the setting), a cancel
    // changes nothing.
    void SelectClicked();

    QLabel* label_;
    QLineEdit* edit_;
    QToolButton* select_;
    QFileDialog* openDialog_;
    std::string& setting_;
};
