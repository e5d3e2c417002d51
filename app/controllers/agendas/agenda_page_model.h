// The agenda page as its view sees it: the sidebar of agendas grouped by kind, and the editor of the current
// agenda (header, preview rows page by page, cards, history, free text and text blocks) with its gestures. The
// editor's state belongs to one agenda: selecting another one applies what is pending and starts afresh. Every
// change goes through the core's `AgendaController`, every projection through the `ProjectionController`.
#pragma once

#include "app/controllers/agendas/agenda_card_scenes.h"
#include "core/models/agendas/agenda.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace sorel {
class AgendaController;
class ProjectionController;
class ScreensController;
class ScoresController;
class ProviderScope;
class Router;
class SongTextController;
struct AgendaOpening;
struct AgendaState;
template <typename S>
class StateNotifier;
} // namespace sorel

namespace sorel::app {

class AgendaPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasAgendas READ hasAgendas NOTIFY changed)
    // Groups in kind order: {kind, label, rows: [{id, title, subtitle, isDefault, current}]}.
    Q_PROPERTY(QVariantList sidebar READ sidebar NOTIFY changed)
    // The current agenda: {id, kind, kindLabel, date, year, month, day, isDefault, cardKind, songList, itemCount,
    // countLabel, historyCount, historyButton}; empty without agenda.
    Q_PROPERTY(QVariantMap agenda READ agenda NOTIFY changed)
    Q_PROPERTY(QString titleText READ titleText NOTIFY titleTextChanged)
    Q_PROPERTY(bool preview READ preview NOTIFY changed)
    Q_PROPERTY(bool history READ history NOTIFY changed)
    Q_PROPERTY(bool projectionMode READ projectionMode NOTIFY changed)
    // The projection as the reading toolbar shows it.
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool frozen READ frozen NOTIFY changed)
    Q_PROPERTY(bool textHidden READ textHidden NOTIFY changed)
    // Rows of the page shown: {index, number, title, songbook, projected, projectedCount, lastTime, subtitle,
    // isScore, hasOrigin, onScreen, current}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // {page, pages, first, end, pageSize, numbers, range}
    Q_PROPERTY(QVariantMap pager READ pager NOTIFY changed)
    // {index, label, suite, references, count, max, countNote, open, onScreen, current, fields, items}
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(int cardWidth READ cardWidth NOTIFY changed)
    Q_PROPERTY(bool logicalNames READ logicalNames NOTIFY changed)
    // {time, text}, oldest first.
    Q_PROPERTY(QVariantList historyRows READ historyRows NOTIFY changed)
    // {name, text, field}
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY changed)
    Q_PROPERTY(QString suiteFormat READ suiteFormat NOTIFY changed)
    Q_PROPERTY(QString blocksTitle READ blocksTitle NOTIFY changed)
    Q_PROPERTY(QObject* textController READ textController CONSTANT)
    Q_PROPERTY(QString editorText READ editorText NOTIFY editorTextChanged)
    Q_PROPERTY(int currentSlide READ currentSlide NOTIFY changed)
public:
    static constexpr int titleDelayMs = 300;
    static constexpr int textDelayMs = 500;

    AgendaPageModel(ProviderScope* scope, Router* router, QObject* parent = nullptr);
    // Applies a pending title or text at once.
    ~AgendaPageModel() override;

    bool hasAgendas() const;
    QVariantList sidebar() const;
    QVariantMap agenda() const;
    QString titleText() const { return titleText_; }
    bool preview() const { return preview_; }
    bool history() const { return history_; }
    bool projectionMode() const;
    bool live() const;
    bool frozen() const;
    bool textHidden() const;
    QVariantList rows() const;
    QVariantMap pager() const;
    QVariantList cards() const;
    int cardWidth() const { return cardWidth_; }
    bool logicalNames() const { return logicalNames_; }
    QVariantList historyRows() const;
    QVariantList blocks() const;
    QString suiteFormat() const;
    QString blocksTitle() const;
    QObject* textController() const;
    QString editorText() const;
    int currentSlide() const { return currentSlide_; }
    std::shared_ptr<AgendaController> controller() const { return agendas_; }

    // The new-agenda dialog confirmed: the agenda is created, first and selected. Returns its id.
    Q_INVOKABLE QString createAgenda(const QString& title, const QString& kind, bool isDefault);
    Q_INVOKABLE void select(const QString& id);
    // Every keystroke of the title field; stored 300 ms after the last one.
    Q_INVOKABLE void setTitle(const QString& text);
    Q_INVOKABLE void setDate(int year, int month, int day);
    Q_INVOKABLE void setKind(const QString& kind);
    Q_INVOKABLE void setDefault(bool value);
    Q_INVOKABLE void deleteCurrent();
    Q_INVOKABLE void showView(bool preview);
    Q_INVOKABLE void toggleHistory();

    Q_INVOKABLE void setPage(int page);
    Q_INVOKABLE void setPageSize(int size);
    Q_INVOKABLE void moveItem(int from, int to);
    Q_INVOKABLE void removeItem(int index);
    // The item menu's entries: {label, action, enabled} and {divider: true}.
    Q_INVOKABLE QVariantList itemMenu(int index) const;
    Q_INVOKABLE void runItemAction(int index, const QString& action);

    Q_INVOKABLE void setCardWidth(int width);
    Q_INVOKABLE void setLogicalNames(bool on);
    Q_INVOKABLE void toggleCard(int card);
    // The text typed into a card's count field; answers the text the field shows afterwards.
    Q_INVOKABLE QString applyCardCount(int card, const QString& typed);

    // Projection of a slide (-1: the whole list); `display` shows it, `start` presents it, neither stages it.
    Q_INVOKABLE void project(int slide, bool display = false, bool start = false);
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void projectList();
    Q_INVOKABLE void projectItem(int index);
    Q_INVOKABLE void openItem(int index);
    Q_INVOKABLE void openEntry(int index);
    Q_INVOKABLE void toggleProjection();
    Q_INVOKABLE void toggleFreeze();
    Q_INVOKABLE void toggleTextHidden();
    // The editor appeared: its first slide is staged.
    Q_INVOKABLE void editorShown();

    // The text view typed: the whole new text and the caret after the edit.
    Q_INVOKABLE void editText(const QString& text, int caret);
    // The style bar changed the styles of the selection.
    Q_INVOKABLE void textStyled();
    Q_INVOKABLE void selectText(int start, int end);
    // While the text view has the focus, changes made elsewhere do not reload it.
    Q_INVOKABLE void setTextFocused(bool focused);
    Q_INVOKABLE void setTitleFocused(bool focused);
    Q_INVOKABLE void addBlock();
    Q_INVOKABLE void saveBlock(int index, const QString& name, const QString& text);
    Q_INVOKABLE void removeBlock(int index);
    Q_INVOKABLE void setSuiteFormat(const QString& format);
    // The template field name a block label gives.
    Q_INVOKABLE QString fieldName(const QString& label) const { return agendaFieldName(label); }

    // Applies a pending title and text now (the page goes).
    Q_INVOKABLE void flushPending();

Q_SIGNALS:
    void changed();
    void titleTextChanged();
    void editorTextChanged();
    // The editor's text was filled from the agenda (not typed): the text view shows it anew.
    void textLoaded();
    // A slide was projected with `display` or `start`: the view scrolls its row or card into view.
    void revealSlide(int slide);
    void snack(const QString& text);

private:
    const Agenda* current() const;
    void stateMoved();
    void startEditor(const Agenda& agenda);
    void loadText(const Agenda& agenda);
    void applyText();
    void applyTitle();
    int slideOfItem(int index) const;
    QString onScreenKey() const;
    QCoro::Task<void> projectItemTask(int index);
    QCoro::Task<void> openOrigin(AgendaOrigin origin);
    QCoro::Task<void> openPassage(VerseOrigin origin);
    QCoro::Task<void> openSong(SongOrigin origin);
    QCoro::Task<void> openQuotation(CitationOrigin origin);
    // Goes to the opening's location, or tells its message.
    void follow(const AgendaOpening& opening);
    // A stored score on the outputs, noted in the item's history; a message when it is gone or in the trash.
    void projectScoreItem(int index, const ScoreOrigin& origin);
    QCoro::Task<bool> presentSong(SongOrigin origin);

    QPointer<ProviderScope> scope_;
    QPointer<Router> router_;
    std::shared_ptr<AgendaController> agendas_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<StateNotifier<bool>> projectionMode_;
    std::shared_ptr<ScreensController> screens_;
    std::shared_ptr<ScoresController> scores_;
    std::unique_ptr<SongTextController> text_;

    // The editor of one agenda.
    QString editorId_;
    QString titleText_;
    QTimer titleTimer_;
    QTimer textTimer_;
    QString lastText_;
    bool preview_ = true;
    bool history_ = false;
    int page_ = 0;
    int pageSize_ = 10;
    int cardWidth_ = 300;
    bool logicalNames_ = false;
    QSet<int> openCards_;
    int currentSlide_ = 0;
    bool textFocused_ = false;
    bool titleFocused_ = false;
    // The card pictures, kept while the agenda, the template and the projection settings they were made for stay.
    mutable AgendaCardScenes cardScenes_;
};

} // namespace sorel::app
