#pragma once

#include "settings/Settings.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

// The settings that have no control elsewhere: stay on top, the local address of discovery, file
// logging and the log window's capacity. Each opening edits a working copy of the Settings object
// handed in; only "Apply" copies the whole working copy back. "Cancel" and the close box change
// nothing. The caller applies the visible effects after the dialog has closed.
class TfrmSettings final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSettings(QWidget* parent = nullptr);

    // The object the dialog edits; set before each showing.
    void SetSettings(Settings* settings) { settings_ = settings; }
    const Settings& WorkingCopy() const { return working_; }

    // The bind address as it is stored: the plain address of a listed interface, or the text as
    // typed.
    std::string BindAddressText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* pcGeneral;
    QWidget* tsGeneral;
    QWidget* tsLogging;
    QCheckBox* chbAlwaysOnTop;
    QLabel* lblBindAddress;
    // Editable: this machine's IPv4 addresses with their interfaces, the empty entry for any
    // address, or any text.
    QComboBox* edBindAddress;
    QCheckBox* chbLogToFile;
    QLabel* lblUiCapacity;
    QComboBox* cmbMaxUiLogLines;
    QPushButton* btnApply;
    QPushButton* btnCancel;

    void BuildGeneralPage();
    void BuildLoggingPage();
    void FormShow();
    void FillBindAddresses();

    void chbAlwaysOnTopClick();
    void cmbMaxUiLogLinesChange(int index);
    void edBindAddressSelect(int index);
    void btnApplyClick();

    Settings* settings_ = nullptr;
    Settings working_;
};
