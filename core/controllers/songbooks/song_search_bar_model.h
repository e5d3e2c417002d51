// The song search field at the head of the songbook page: a search 150 ms after the last keystroke (at once on
// Enter), at most eight hits in the open book or in every book of the category, a highlighted hit moved by the
// arrow keys, and the chosen hit opened through the songbook controller.
//
// Searches may overlap: each one takes a serial number, and only the result of the latest search started after
// the latest clearing is shown.
#pragma once

#include "core/app/delay_timer.h"
#include "core/models/songbooks/song_search.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace sorel {

class SongbookController;

class SongSearchBarModel : public QObject {
    Q_OBJECT
    // One map per hit: "number", "title", "detail" (the matched line in quotes, then the book's name when every
    // book is searched, joined by " · "), "code", "index".
    Q_PROPERTY(QVariantList hits READ hits NOTIFY hitsChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY hitsChanged)
    Q_PROPERTY(int cursor READ cursor NOTIFY hitsChanged)
    Q_PROPERTY(bool popupShown READ popupShown NOTIFY popupChanged)
    Q_PROPERTY(bool searchAll READ searchAll NOTIFY scopeChanged)
public:
    static constexpr int debounceMs = 150;

    explicit SongSearchBarModel(std::shared_ptr<SongbookController> songbook,
                                std::unique_ptr<DelayTimer> debounce = {}, QObject* parent = nullptr);
    ~SongSearchBarModel() override;

    QVariantList hits() const;
    bool searched() const { return searched_; }
    int cursor() const { return cursor_; }
    bool popupShown() const { return popupShown_; }
    bool searchAll() const;

    // The field's text changed; `focused` tells whether the field has the keyboard focus.
    Q_INVOKABLE void textChanged(const QString& text, bool focused);
    Q_INVOKABLE void move(int step);
    // Enter: searches at once when no hit is highlighted or the text changed since the last search, then opens
    // the highlighted hit. Ends true when a hit was chosen (the view then empties the field and drops the focus).
    QCoro::Task<bool> submit(QString text, bool focused);
    Q_INVOKABLE void submitText(const QString& text, bool focused);
    Q_INVOKABLE void choose(int hit);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void setAll(bool all, const QString& text, bool focused);
    Q_INVOKABLE void hidePopup();
    Q_INVOKABLE void focusGained();

    // Ends when the search started for `text` has delivered (or been dropped).
    QCoro::Task<void> fetch(QString text, bool focused);

signals:
    void hitsChanged();
    void popupChanged();
    void scopeChanged();
    // A hit was chosen: the view empties the field and takes the focus away.
    void chosen();

private:
    void setPopup(bool shown);

    std::shared_ptr<SongbookController> songbook_;
    std::unique_ptr<DelayTimer> debounce_;
    std::vector<SongHit> hits_;
    int serial_ = 0;
    bool searched_ = false;
    int cursor_ = -1;
    bool popupShown_ = false;
    bool lastAll_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace sorel
