#pragma once

#include "devices/SelectedDevsListener.h"

#include <QAbstractTableModel>

class SelectedDevs;

// The selected-devices list as table rows, read straight from the list (no copy). Every change the
// list announces shows at once.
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
    void DevsChanged(int first, int last) override;

    SelectedDevs& devs_;
};
