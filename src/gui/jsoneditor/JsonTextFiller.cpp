#include "jsoneditor/JsonTextFiller.h"

#include "common/ScopedBool.h"
#include "common/TextEncoding.h"
#include "jsoneditor/JsonTextView.h"

#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>

namespace {

// The first slice covers more than a screen, later ones go in while the event loop is idle, a few
// at a time for at most a frame's time.
constexpr qsizetype kFirstSlice = 64 * 1024;
constexpr qsizetype kSliceChars = 32 * 1024;
constexpr qint64 kSliceMs = 12;

} // namespace

JsonTextFiller::JsonTextFiller(JsonTextView* view) : QObject(view), view_(view), viewport_(view->viewport())
{
    tmrFill.setInterval(0);
    connect(&tmrFill, &QTimer::timeout, this, &JsonTextFiller::tmrFillTimer);
    view_->installEventFilter(this);
    viewport_->installEventFilter(this);
}

void JsonTextFiller::SetText(const std::string& text)
{
    pendingText_ = text;
    textPending_ = true;
}

std::string JsonTextFiller::Content() const
{
    if (textPending_)
        return pendingText_;
    // toPlainText() would also turn no-break spaces into plain spaces; only the block separators
    // and the line separator that Shift+Enter types are the view's own.
    QString text = view_->DecodedText();
    if (fillPos_ < fillRest_.size())
        text += QStringView(fillRest_).mid(fillPos_);
    return EncodeText(text, crlf_ ? LineBreaks::FromTextViewCrLf : LineBreaks::FromTextView);
}

void JsonTextFiller::Fill()
{
    if (!textPending_)
        return;
    Stop();
    // The widget keeps no carriage returns: a text whose lines all end in CR LF gets them back.
    const size_t lineFeeds = static_cast<size_t>(std::count(pendingText_.begin(), pendingText_.end(), '\n'));
    size_t crlfs = 0;
    for (size_t at = pendingText_.find("\r\n"); at != std::string::npos;
         at = pendingText_.find("\r\n", at + 2))
        ++crlfs;
    crlf_ = lineFeeds > 0 && crlfs == lineFeeds;
    fillRest_ = DecodeText(pendingText_);
    textPending_ = false;
    pendingText_ = std::string();
    // A text widget takes about a microsecond per line to take text in.
    fillPos_ = NextSliceEnd(0, kFirstSlice);
    ScopedBool filling(filling_);
    view_->SetDecodedText(fillRest_.left(fillPos_));
    if (fillPos_ < fillRest_.size()) {
        view_->document()->setUndoRedoEnabled(false);
        tmrFill.start();
    } else {
        fillRest_.clear();
        fillPos_ = 0;
    }
}

qsizetype JsonTextFiller::NextSliceEnd(qsizetype from, qsizetype size) const
{
    if (fillRest_.size() - from <= size)
        return fillRest_.size();
    // End before a line break (and before the CR of a CR LF, which the widget takes as one break),
    // so that every slice begins a new line.
    qsizetype end = fillRest_.indexOf(QLatin1Char('\n'), from + size);
    if (end < 0)
        return fillRest_.size();
    if (fillRest_[end - 1] == QLatin1Char('\r'))
        --end;
    return end;
}

void JsonTextFiller::AppendSlice(qsizetype end)
{
    ScopedBool filling(filling_);
    view_->AppendDecodedText(QStringView(fillRest_).mid(fillPos_, end - fillPos_));
    fillPos_ = end;
    if (fillPos_ >= fillRest_.size())
        Stop();
}

void JsonTextFiller::tmrFillTimer()
{
    QElapsedTimer slice;
    slice.start();
    while (fillPos_ < fillRest_.size() && slice.elapsed() < kSliceMs)
        AppendSlice(NextSliceEnd(fillPos_, kSliceChars));
}

void JsonTextFiller::Finish()
{
    if (fillPos_ < fillRest_.size())
        AppendSlice(fillRest_.size());
}

void JsonTextFiller::Stop()
{
    if (!tmrFill.isActive() && fillRest_.isEmpty())
        return;
    tmrFill.stop();
    fillRest_.clear();
    fillPos_ = 0;
    view_->document()->setUndoRedoEnabled(true);
}

bool JsonTextFiller::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == view_ || watched == viewport_) && fillPos_ < fillRest_.size()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::ShortcutOverride:
        case QEvent::DragEnter:
            Finish();
            break;
        case QEvent::MouseButtonPress: // a middle click pastes
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
                Finish();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
