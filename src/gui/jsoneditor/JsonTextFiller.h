#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

class JsonTextView;

// The document's text on its way into the editor's text view. Filling a text widget with megabytes
// takes several times as long as parsing them, so while the Text tab is hidden the text only waits
// here; shown, it goes into the widget a slice at a time from the event loop, beginning with the
// part that is shown. Whatever would change the text waits until all of it is in the widget.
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
    qsizetype NextSliceEnd(qsizetype from, qsizetype size) const;
    void AppendSlice(qsizetype end);
    void tmrFillTimer();
    void Stop();

    JsonTextView* view_;
    // Compared, never called: its events also come while the view is being destroyed.
    QObject* viewport_;
    std::string pendingText_;
    bool textPending_ = false;
    bool filling_ = false;
    // The decoded text while it goes into the widget slice by slice; fillPos_ is how far it got.
    QString fillRest_;
    qsizetype fillPos_ = 0;
    QTimer tmrFill;
    bool crlf_ = false; // every line of the text in the widget ended in CR LF
};
