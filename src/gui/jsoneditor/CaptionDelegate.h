#pragma once

#include <QStyledItemDelegate>

// Draws the captions of the JSON tree. A caption with stray bytes (bytes that are not UTF-8) shows
// each as its Latin-1 character, marked as in the text view, so that it is told apart from the
// same character written as UTF-8.
class CaptionDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The role under which the model gives the caption as DecodeText does (stray bytes as their
    // private-use characters); the display role holds what is shown.
    static constexpr int kDecodedCaptionRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
