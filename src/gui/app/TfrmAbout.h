#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: the application title, the version of this build and when it was built. The
// texts are set once, when the box is made.
class TfrmAbout final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

private:
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* lblVersionCaption;
    QLabel* lblVersion;
    QLabel* lblBuiltCaption;
    QLabel* lblBuildTimestamp;
    QPushButton* OKButton;
};
