#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Asks for a new web password for the selected devices. Enter in the field accepts; any text,
// the empty one included, is taken as typed.
class TfrmPassword final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget* parent = nullptr);

    void SetPassword(const std::string& password);
    std::string Password() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edPassword;
    QCheckBox* chbShowPassword;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
