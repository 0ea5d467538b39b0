#pragma once

#include "common/TextEncoding.h"

#include <QBrush>
#include <QTextLayout>

// The marks that tell a decoded text's stray bytes apart from typed characters, for a QTextLayout of
// the text as shown (which has the same length): a dotted underline, in `colour` unless that is
// Qt::NoBrush. Stray bytes side by side share one mark.
inline QList<QTextLayout::FormatRange> StrayByteMarks(QStringView decoded, const QBrush& colour)
{
    QList<QTextLayout::FormatRange> marks;
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        if (!StrayByteOf(decoded[i]))
            continue;
        if (!marks.isEmpty() && marks.back().start + marks.back().length == i) {
            ++marks.back().length;
            continue;
        }
        QTextLayout::FormatRange mark;
        mark.start = static_cast<int>(i);
        mark.length = 1;
        if (colour.style() != Qt::NoBrush) {
            mark.format.setForeground(colour);
            mark.format.setUnderlineColor(colour.color());
        }
        mark.format.setUnderlineStyle(QTextCharFormat::DotLine);
        marks << mark;
    }
    return marks;
}
