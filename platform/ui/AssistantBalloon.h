#pragma once
// Stand-in for the desktop assistant character: what the character would say (greetings,
// alerts) appears in a small speech balloon beside the status bar. The character's
// animation is kept as a named state ("Greet", "Suggest", ...) that tests can read; it is
// never shown as text. There is no character file to load.
#include <QString>
#include <QList>
#include <QRect>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

class AssistantBalloon : public QWidget {
    Q_OBJECT
public:
    explicit AssistantBalloon(QWidget* parent = nullptr);

    // "Loads" the named character; until then the assistant is not connected and every
    // request is ignored, as a missing character would be.
    void loadCharacter(const QString& name);
    QString characterName() const { return m_character; }
    bool connected() const { return !m_character.isEmpty(); }

    // Drops what is queued and hides the balloon.
    void stopAll();
    // Plays an animation: becomes the current state.
    void play(const QString& animation);
    // Shows the text in the balloon for a while (longer texts stay longer).
    void speak(const QString& text);

    QString state() const { return m_state; }
    QString lastText() const { return m_text; }
    bool balloonShown() const { return isVisible(); }
    void setBalloonFont(const QFont& font);
    // Where the balloon's tail points (a point in the parent's coordinates, usually just
    // above the status bar's right end); the balloon sits above and left of it.
    void setAnchor(const QPoint& anchorInParent);

    // The balloon never covers a window the user works in. The parent says where its windows
    // are (rectangles in the parent's coordinates) and which of them is the dialog the user
    // answers now (empty when none): the balloon then stands beside that dialog. When no place
    // is free the text goes to `overflow` instead (the status bar), and a window that opens
    // over a shown balloon hides it (`recheck`).
    struct Obstacles {
        QList<QRect> windows;
        QRect dialog;
    };
    void setObstacles(std::function<Obstacles()> provider);
    void setOverflow(std::function<void(const QString&)> sink);
    // Hides the balloon when a window now covers its place.
    void recheck();

Q_SIGNALS:
    void stateChanged(const QString& state);
    void spoken(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool place();
    QString m_character;
    QString m_state;
    QString m_text;
    QPoint m_anchor;
    QLabel* m_label = nullptr;
    QTimer* m_hideTimer = nullptr;
    std::function<Obstacles()> m_obstacles;
    std::function<void(const QString&)> m_overflow;
};
