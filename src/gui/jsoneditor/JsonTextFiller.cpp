#include "jsoneditor/JsonTextFiller.h"

#include "common/ScopedBool.h"
#include "common/TextEncoding.h"
#include "jsoneditor/JsonTextView.h"

#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>

namespace {

// The first slice covers more than a screen; later ones go in while the event loop is idle, a few
// at a time for some ms, so that with the repaint that follows the window still answers within a
// frame's time.
constexpr size_t kFirstSlice = 64 * 1024;
constexpr size_t kSliceBytes = 16 * 1024;
constexpr qint64 kSliceMs = 8;
// The scroll bars follow the text as it goes in a few times a second, and when it is all in.
constexpr qint64 kScrollBarsMs = 100;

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
    // The view's lines end in paragraph separators; every other character is the text's own.
    std::string content =
        EncodeText(view_->DecodedText(), crlf_ ? LineBreaks::FromTextViewCrLf : LineBreaks::FromTextView);
    // The bytes still on their way are what their decoded text would give.
    if (InFill())
        content.append(fillText_, fillPos_);
    return content;
}

void JsonTextFiller::Fill()
{
    if (!textPending_)
        return;
    Stop();
    // The view keeps no carriage returns: a text whose lines all end in CR LF gets them back.
    const size_t lineFeeds = static_cast<size_t>(std::count(pendingText_.begin(), pendingText_.end(), '\n'));
    size_t crlfs = 0;
    for (size_t at = pendingText_.find("\r\n"); at != std::string::npos;
         at = pendingText_.find("\r\n", at + 2))
        ++crlfs;
    crlf_ = lineFeeds > 0 && crlfs == lineFeeds;
    fillText_ = std::move(pendingText_);
    pendingText_ = std::string();
    textPending_ = false;
    fillPos_ = 0;
    const QString first = TakeSlice(NextSliceEnd(0, kFirstSlice));
    ScopedBool filling(filling_);
    view_->SetDecodedText(first);
    if (InFill()) {
        sinceScrollBars_.start();
        tmrFill.start();
    } else {
        fillText_ = std::string();
        fillPos_ = 0;
    }
}

size_t JsonTextFiller::NextSliceEnd(size_t from, size_t size) const
{
    if (fillText_.size() - from <= size)
        return fillText_.size();
    // End before a line break (and before the CR of a CR LF, which the widget takes as one break),
    // so that every slice begins a new line; no UTF-8 sequence spans a line feed.
    size_t end = fillText_.find('\n', from + size);
    if (end == std::string::npos)
        return fillText_.size();
    if (fillText_[end - 1] == '\r')
        --end;
    return end;
}

QString JsonTextFiller::TakeSlice(size_t end)
{
    const QString slice = DecodeText(std::string_view(fillText_).substr(fillPos_, end - fillPos_));
    fillPos_ = end;
    return slice;
}

void JsonTextFiller::AppendSlices(qint64 deadlineMs)
{
    ScopedBool filling(filling_);
    QElapsedTimer clock;
    clock.start();
    view_->AppendDecodedSlices([&] {
        if (!InFill() || (deadlineMs >= 0 && clock.elapsed() >= deadlineMs))
            return QString();
        return TakeSlice(deadlineMs >= 0 ? NextSliceEnd(fillPos_, kSliceBytes) : fillText_.size());
    });
    if (!InFill() || sinceScrollBars_.hasExpired(kScrollBarsMs)) {
        view_->UpdateScrollBars();
        sinceScrollBars_.start();
    }
    if (!InFill())
        Stop();
}

void JsonTextFiller::tmrFillTimer()
{
    AppendSlices(kSliceMs);
}

void JsonTextFiller::Finish()
{
    if (InFill())
        AppendSlices(-1);
}

void JsonTextFiller::Stop()
{
    if (!tmrFill.isActive() && fillText_.empty())
        return;
    tmrFill.stop();
    fillText_ = std::string();
    fillPos_ = 0;
}

bool JsonTextFiller::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == view_ || watched == viewport_) && InFill()) {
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
