#pragma once
// A window drawn as a light-yellow speech balloon: the body with stepped corners and a tail,
// a one-pixel frame, and the window clipped to that outline so that what lies behind shows
// around it (clicks there reach the window behind). Each showing opens with a short zoom
// effect: two hollow rectangles 40 ms apart, then the body. The effect is driven by a timer
// armed when the window is shown, so painting never waits and never pumps messages.
//
// The balloon is a part of the window it draws, so that any dialog can be one: a dialog
// class derives from its dialog base (QDialog, FinderDialogBase ...) first and from
// TBalloonPopup second, and passes itself:
//
//   class TPrintStatusForm : public QDialog, public TBalloonPopup {
//   public:
//       TPrintStatusForm() : TBalloonPopup(this) {}
//   };
//
// The balloon watches the window's paint, show, resize and mouse events; the window's own
// paintEvent is not called. With StickTo set, each showing (and each move or resize of the
// anchor's window) places the balloon beside the anchor with its tail pointing at it.
#include "platform/ui/BalloonOutline.h"

#include <QColor>
#include <QImage>
#include <QPointer>

class QPainter;
class QWidget;
class BalloonWatcher;

class TBalloonPopup {
public:
    explicit TBalloonPopup(QWidget* window);
    virtual ~TBalloonPopup();
    TBalloonPopup(const TBalloonPopup&) = delete;
    TBalloonPopup& operator=(const TBalloonPopup&) = delete;

    TOffBalnPosition BalloonPosition() const { return m_position; }
    void setBalloonPosition(TOffBalnPosition p);
    const QImage& CustomGlyph() const { return m_glyph; }
    void setCustomGlyph(const QImage& glyph);  // copied
    QColor FrameColor() const { return m_frameColor; }
    void setFrameColor(const QColor& c);
    bool HideOnClick() const { return m_hideOnClick; }
    void setHideOnClick(bool on);
    bool ShowCaption() const { return m_showCaption; }
    void setShowCaption(bool on);
    // The control the balloon points at (none: it stays where its user put it, tail at the
    // bottom). Setting another anchor, or none, stops watching the previous one.
    QWidget* StickTo() const { return m_anchor; }
    void setStickTo(QWidget* anchor);

    // The outline kind of the last paint (1: tail at the bottom, tip at the left; 2: at the
    // bottom, tip at the right; 3: on the right; 4: on the left; 0 before the first paint)
    // and whether the opening effect has played for this showing.
    int TailKind() const { return m_tailKind; }
    bool EffectShown() const { return m_effectShown; }
    // The hollow rectangles the effect shows now (0, 1 or 2).
    int effectStep() const { return m_effectStep; }

    // Plays the opening effect again at the next paint.
    void armEffect();
    // Places the balloon at its anchor now (nothing without one).
    void stickToAnchor();

    // The tail's place in this window.
    int tailPosition() const;

    static constexpr int EffectInterval = 40;  // ms between the effect's steps

    // Draws `glyph` at (x, y) leaving every pixel of `transparent` see-through.
    static void DrawTransparentGlyph(QPainter& painter, int x, int y, const QImage& glyph, const QColor& transparent);

private:
    friend class BalloonWatcher;
    void paint();
    void effectTick();
    void updateMask();
    void setKind(int kind);

    QWidget* m_window;
    BalloonWatcher* m_watcher;  // a child of the window
    TOffBalnPosition m_position = bsAuto;
    QImage m_glyph;
    QColor m_frameColor = Qt::black;
    bool m_hideOnClick = false;
    bool m_showCaption = false;
    QPointer<QWidget> m_anchor;
    int m_kind = 1;       // the outline the placement chose
    int m_anchorTail = -1;
    int m_tailKind = 0;
    bool m_effectShown = false;
    int m_effectStep = 0;
};
