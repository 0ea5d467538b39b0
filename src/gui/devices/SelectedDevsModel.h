#pragma once

#include "devices/SelectedDevsListener.h"

#include <QAbstractTableModel>

class SelectedDevs;

// The selected-devices list as table rows, read straight from the list (no copy). Entries added or
// removed through SelectedDevs show at once; field changes show on the next Refresh.
class SelectedDevsModel final : public QAbstractTableModel, private SelectedDevsListener
{
    Q_OBJECT
public:
    enum Column
    {
        ColAddress,
        ColSerial,
        ColStatus,
        ColumnCount
    };

    explicit SelectedDevsModel(SelectedDevs& devs, QObject* parent = nullptr);
    ~SelectedDevsModel() override;

    // If the list's changeCounter is non-zero: resets it, brings the row count up to date and
    // marks every row changed, so the view draws once however many changes came before. Returns
    // whether it did.
    bool Refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void DevsAboutToBeReset() override;
    void DevsReset() override;
    void DevsAboutToBeInserted(int first, int last) override;
    void DevsInserted() override;
    void DevsAboutToBeRemoved(int first, int last) override;
    void DevsRemoved() override;

    // Rows follow the list's size; catches up after entries were added or removed behind our back.
    void SyncRowCount();

    SelectedDevs& devs_;
    int rows_ = 0;
};
