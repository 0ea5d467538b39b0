#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

class JsonTextView;

// The document's text on its way into the editor's text view. Decoding megabytes and cutting them
// into lines takes longer than a frame, and most edits of a configuration never show its text, so
// while the Text tab is hidden the text only waits here; shown, it goes into the view a slice at a
// time from the event loop, beginning with the part that is shown. Whatever would change the text waits until
// all of it is in the widget. The text waits as its bytes: each slice is decoded on its way in, so showing
// the tab costs only its first slice.
class JsonTextFiller final : public QObject
{
public:
    explicit JsonTextFiller(JsonTextView* view);

    // Replaces the text; it goes into the view with the next Fill.
    void SetText(const std::string& text);
    // Puts a waiting text into the view: the first slice now, the rest from the event loop.
    void Fill();
    // The rest of the text goes into the view now.
    void Finish();
    // The text's bytes, whether waiting, on their way or in the view.
    std::string Content() const;
    // True while the filler itself changes the view (not the user).
    bool Filling() const { return filling_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InFill() const { return fillPos_ < fillText_.size(); }
    size_t NextSliceEnd(size_t from, size_t size) const;
    // The decoded slice from fillPos_ to `end`, which moves fillPos_ on.
    QString TakeSlice(size_t end);
    // The slices the view takes in one go: until `deadline` ms, -1 for all of them.
    void AppendSlices(qint64 deadlineMs);
    void tmrFillTimer();
    void Stop();

    JsonTextView* view_;
    // Compared, never called: its events also come while the view is being destroyed.
    QObject* viewport_;
    std::string pendingText_;
    bool textPending_ = false;
    bool filling_ = false;
    // The text's bytes while they go into the widget slice by slice; fillPos_ is how far they got.
    std::string fillText_;
    size_t fillPos_ = 0;
    QTimer tmrFill;
    // Since the view's scroll bars last caught up with the text.
    QElapsedTimer sinceScrollBars_;
    bool crlf_ = false; // every line of the text in the widget ended in CR LF
};
