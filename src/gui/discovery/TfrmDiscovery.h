#pragma once

#include "devices/SelectedDevs.h"
#include "discovery/DevInfo.h"
#include "discovery/DiscoveryReply.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DiscoveryClient;
class FoundDevicesModel;
class MessageSink;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class SelectedDevs;
class Settings;

// The found-devices screen: runs discovery searches, lists the devices found, and acts on them
// (add to the selected list, open in the browser, copy the MAC, hand the address to the SSH client
// or the softphone). It has no window of its own; the main window embeds it in its upper pane.
class TfrmDiscovery final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Find devices";

    // messages: where the screen's own boxes go (message boxes owned by the screen when null).
    TfrmDiscovery(DiscoveryClient& client, SelectedDevs& selectedDevs, Settings& settings,
                  MessageSink* messages = nullptr, QWidget* parent = nullptr);
    ~TfrmDiscovery() override;

    // Where the request goes: where the devices listen.
    std::string discoveryGroup = kDiscoveryGroup;
    uint16_t discoveryPort = kDiscoveryPort;

    // Runs one search and shows its result; skipped when one is already running.
    void Search();
    const std::vector<DevInfo>& Found() const { return found_; }
    // The devices of the selected rows, as indexes into Found(), lowest first.
    std::vector<int> SelectedRows() const;
    // The devices the filter shows, as indexes into Found(), in list order.
    std::vector<int> ShownRows() const;
    // The room the filter field takes above the list; the pane that embeds the screen grows by it.
    int HeightAboveList() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildList();
    void BuildMenu();
    void ConnectControls();

    // Filters the list: a row shows when any of its columns holds the text, case ignored.
    QLineEdit* edFilter;
    QTableView* lvDevices;
    QPushButton* btnDiscovery;
    QCheckBox* chbSearchPeriodically;
    QLabel* lblKnownSerials;
    QTimer* tmrSearch;
    QMenu* popupDevices;
    QAction* miAddToSelected;
    QAction* miAddAllShown;
    QAction* miOpenInBrowser;
    QAction* miCopyMac;
    QAction* miKitty;
    QAction* miTsipCall;
    QAction* miTsipHangup;

    void btnDiscoveryClick();
    void chbSearchPeriodicallyClick();
    void tmrSearchTimer();
    void miAddToSelectedClick();
    void miAddAllShownClick();
    void lvDevicesDblClick();
    void miOpenInBrowserClick();
    void miCopyMacClick();
    void miKittyClick();
    void miTsipCallClick();
    void miTsipHangupClick();

    SelectedDevs::AddResult AddFound(const DevInfo& info);
    // Adds the devices at rows of Found(), refused while an operation runs.
    void AddRows(const std::vector<int>& rows);
    void Show(const std::string& text);
    // Starts an outside program beside the executable; name is how messages spell it.
    void StartProgram(const std::string& path, const char* name, const std::string& parameter);

    DiscoveryClient& client_;
    SelectedDevs& selectedDevs_;
    Settings& settings_;
    MessageSink* messages_;
    std::unique_ptr<MessageSink> ownMessages_;
    std::vector<DevInfo> found_;
    FoundDevicesModel* model_;
    QSortFilterProxyModel* shown_;
    bool searching_ = false;
};
