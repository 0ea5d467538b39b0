#include "devices/SelectedDevicesView.h"

#include "common/AppTexts.h"
#include "common/FontScale.h"
#include "common/MessageSink.h"
#include "common/NamedControl.h"
#include "devices/SelectedDevs.h"
#include "devices/SelectedDevsModel.h"
#include "devices/TfrmAddDevice.h"
#include "devices/TfrmPassword.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int, SelectedDevsModel::ColumnCount> kColumnWidths = {120, 50, 90};

// The texts the columns are to show whole: an address with the longest port, a 12-digit serial
// number, the statuses the operations write (a device's own message after them may be cut).
struct ColumnText
{
    int column;
    const char* text;
};
constexpr ColumnText kWidestTexts[] = {
    {SelectedDevsModel::ColAddress, "192.168.100.200:65535"},
    {SelectedDevsModel::ColSerial, "000000000000"},
    {SelectedDevsModel::ColStatus, "ERROR - failed to POST"},
    {SelectedDevsModel::ColStatus, "ERROR - empty/no response"},
    {SelectedDevsModel::ColStatus, "ERROR - could not parse JSON"},
    {SelectedDevsModel::ColStatus, "ERROR - error status in JSON"},
};

} // namespace

void SelectedDevicesView::FitColumns()
{
    QHeaderView* header = lvDevices_->horizontalHeader();
    widthForColumns_ = 2 * lvDevices_->frameWidth() + lvDevices_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < SelectedDevsModel::ColumnCount; ++c) {
        const auto i = static_cast<size_t>(c);
        const QString caption = model_->headerData(c, Qt::Horizontal).toString();
        int width = std::max(Scaled(lvDevices_, kColumnWidths[i]), ColumnWidthFor(header, caption));
        for (const ColumnText& widest : kWidestTexts)
            if (widest.column == c)
                width = std::max(width, ColumnWidthFor(lvDevices_, QString::fromLatin1(widest.text)));
        lvDevices_->setColumnWidth(c, width);
        widthForColumns_ += width;
    }
    // The last column takes what the pane has left.
    header->setStretchLastSection(true);
}

SelectedDevicesView::SelectedDevicesView(QTableView* lvDevices, SelectedDevs& devs, MessageSink& messages,
                                         TfrmAddDevice& frmAddDevice, TfrmPassword& frmPassword,
                                         QObject* parent)
    : QObject(parent), popupSelectedDevices(new QMenu(lvDevices)),
      miAddDevice(new QAction(QStringLiteral("Add device"), lvDevices)),
      miDevicePassword(new QAction(QStringLiteral("Password..."), lvDevices)),
      miDeleteSelectedDevices(new QAction(QStringLiteral("Delete selected"), lvDevices)),
      miClearAllSelectedDevices(new QAction(QStringLiteral("Clear whole list"), lvDevices)),
      miRemoveOkDevices(new QAction(QStringLiteral("Remove devices with status OK"), lvDevices)),
      lvDevices_(lvDevices), devs_(devs), messages_(messages), frmAddDevice_(frmAddDevice),
      frmPassword_(frmPassword), model_(new SelectedDevsModel(devs, this))
{
    lvDevices_->setModel(model_);
    lvDevices_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDevices_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvDevices_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDevices_->setWordWrap(false);
    lvDevices_->setShowGrid(false);
    lvDevices_->verticalHeader()->hide();
    lvDevices_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvDevices_->verticalHeader()->setDefaultSectionSize(lvDevices_->fontMetrics().height() +
                                                        6); // compact rows
    FitColumns();

    // Shortcuts act only while the list has the focus, so Del in another screen's field stays there.
    miAddDevice->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    miDeleteSelectedDevices->setShortcut(QKeySequence(Qt::Key_Delete));
    for (QAction* action : {miAddDevice, miDevicePassword, miDeleteSelectedDevices, miClearAllSelectedDevices,
                            miRemoveOkDevices}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        lvDevices_->addAction(action);
        popupSelectedDevices->addAction(action);
    }
    Named(popupSelectedDevices, "popupSelectedDevices");
    Named(miAddDevice, "miAddDevice");
    Named(miDevicePassword, "miDevicePassword");
    Named(miDeleteSelectedDevices, "miDeleteSelectedDevices");
    Named(miClearAllSelectedDevices, "miClearAllSelectedDevices");
    Named(miRemoveOkDevices, "miRemoveOkDevices");
    connect(miAddDevice, &QAction::triggered, this, &SelectedDevicesView::miAddDeviceClick);
    connect(miDevicePassword, &QAction::triggered, this, &SelectedDevicesView::miDevicePasswordClick);
    connect(miDeleteSelectedDevices, &QAction::triggered, this,
            &SelectedDevicesView::miDeleteSelectedDevicesClick);
    connect(miClearAllSelectedDevices, &QAction::triggered, this,
            &SelectedDevicesView::miClearAllSelectedDevicesClick);
    connect(miRemoveOkDevices, &QAction::triggered, this, &SelectedDevicesView::miRemoveOkDevicesClick);

    lvDevices_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvDevices_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        popupSelectedDevices->popup(lvDevices_->viewport()->mapToGlobal(pos));
    });
}

bool SelectedDevicesView::RefuseWhileOperating()
{
    if (!devs_.IsOperating())
        return false;
    messages_.ShowMessage(kAppCaption, kRefusedWhileOperating, MessageIcon::Information);
    return true;
}

std::vector<int> SelectedDevicesView::SelectedPositions() const
{
    std::vector<int> positions;
    for (const QModelIndex& index : lvDevices_->selectionModel()->selectedRows()) {
        if (static_cast<size_t>(index.row()) < devs_.Size())
            positions.push_back(index.row());
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

void SelectedDevicesView::miAddDeviceClick()
{
    if (RefuseWhileOperating())
        return;
    if (frmAddDevice_.exec() != QDialog::Accepted)
        return;
    SelectedDev dev;
    dev.devInfo.ip = frmAddDevice_.Ip();
    dev.devInfo.httpPort = frmAddDevice_.PortText();
    dev.password = frmAddDevice_.Password();
    devs_.Add(dev);
}

void SelectedDevicesView::miDevicePasswordClick()
{
    if (RefuseWhileOperating())
        return;
    if (devs_.Empty())
        return;
    const std::vector<int> positions = SelectedPositions();
    if (positions.empty()) {
        messages_.ShowMessage(kAppCaption, "Select devices to set password(s).", MessageIcon::Information);
        return;
    }
    frmPassword_.SetPassword(devs_.At(static_cast<size_t>(positions.front())).password);
    if (frmPassword_.exec() != QDialog::Accepted)
        return;
    // The dialog ran an event loop: the list skips entries that are gone meanwhile.
    devs_.SetPassword(positions, frmPassword_.Password());
}

void SelectedDevicesView::miDeleteSelectedDevicesClick()
{
    if (RefuseWhileOperating())
        return;
    devs_.Remove(SelectedPositions());
    lvDevices_->clearSelection();
}

void SelectedDevicesView::miClearAllSelectedDevicesClick()
{
    if (RefuseWhileOperating())
        return;
    devs_.Clear();
}

void SelectedDevicesView::miRemoveOkDevicesClick()
{
    if (RefuseWhileOperating())
        return;
    const size_t count = devs_.CountSucceeded();
    if (count == 0) {
        messages_.ShowMessage(kAppCaption, "No device has status OK.", MessageIcon::Information);
        return;
    }
    // The device list file is the list's undo: going on without one loses the removed entries.
    const std::string which = count == 1 ? "the device" : "the " + std::to_string(count) + " devices";
    if (devs_.HasUnsavedChanges() &&
        !messages_.Confirm(kAppCaption,
                           "The device list has changes that are not saved to a device list file.\n"
                           "Remove " +
                               which + " with status OK anyway?"))
        return;
    // The question ran an event loop: an operation may have started meanwhile.
    if (RefuseWhileOperating())
        return;
    devs_.RemoveSucceeded();
    lvDevices_->clearSelection();
}
