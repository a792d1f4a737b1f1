#pragma once
// A borderless window drawn as a light-yellow speech balloon: the body with stepped corners
// and a tail, a one-pixel frame, and the window clipped to that outline so that what lies
// behind shows around it (clicks there reach the window behind). Each showing opens with a
// short zoom effect: two hollow rectangles 40 ms apart, then the body. The effect is driven
// by a timer armed in showEvent, so painting never waits and never pumps messages.
#include "reporting/BalloonPopupLogic.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QTimer>

class TBalloonPopup : public QDialog {
    Q_OBJECT
public:
    explicit TBalloonPopup(QWidget* parent = nullptr);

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

    // The outline kind of the last paint (1: tail at the bottom, tip at the left; 0 before
    // the first paint) and whether the opening effect has played for this showing.
    int TailKind() const { return m_tailKind; }
    bool EffectShown() const { return m_effectShown; }
    // The hollow rectangles the effect shows now (0, 1 or 2).
    int effectStep() const { return m_effectStep; }

    // Plays the opening effect again at the next paint.
    void armEffect();

    // The tail's place in this window.
    int tailPosition() const;

    static constexpr int EffectInterval = 40;  // ms between the effect's steps

    // Draws `glyph` at (x, y) leaving every pixel of `transparent` see-through.
    static void DrawTransparentGlyph(QPainter& painter, int x, int y, const QImage& glyph, const QColor& transparent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void effectTick();
    void updateMask();

    TOffBalnPosition m_position = bsAuto;
    QImage m_glyph;
    QColor m_frameColor = Qt::black;
    bool m_hideOnClick = false;
    bool m_showCaption = false;
    int m_tailKind = 0;
    bool m_effectShown = false;
    int m_effectStep = 0;
    QTimer m_effectTimer;
};
