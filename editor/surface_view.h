#pragma once
// What the editing operations need of the window that shows the structure, and of the person in
// front of it. The editing surface widget implements both; tests put recorders in their place.
#include <optional>
#include <string>

#include "platform/canvas.h"

namespace editor {

class SurfaceView {
public:
    virtual ~SurfaceView() = default;
    virtual platform::Size clientSize() const = 0;
    // The width and height of the text "H" in the surface's font: the unit of the repaint areas.
    virtual platform::Size letterSize() const = 0;
    virtual void invalidateRect(const platform::Rect& area) = 0;
    virtual void invalidateAll() = 0;
    // Paints what is pending now, not when the event loop comes round.
    virtual void repaintNow() = 0;
    // The error-box timer (2 s); its ticks come back as EditingSurface::ErrTimerTick.
    virtual void setErrorTimer(bool enabled) = 0;
    // While false the surface raises no selection events (no second command inside a drag).
    virtual void setNotificationEnable(bool enabled) = 0;
    // The structure was changed by the user.
    virtual void setModified() = 0;
    // Fits the structure to the surface again at the next paint.
    virtual void rescaleStructure() = 0;
    // A drag began or ended: the widget grabs or releases the mouse and keeps or drops the picture
    // under the rubber bands. overlayChanged asks for the rubber bands to be painted anew.
    virtual void dragStarted() = 0;
    virtual void dragEnded() = 0;
    virtual void overlayChanged() = 0;
};

enum class MessageKind { Error, Information, Warning };

// Every message box and question of the editing operations goes through here.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void showMessage(MessageKind kind, const std::string& text) = 0;
    // A one-line input dialog; nothing when cancelled.
    virtual std::optional<std::string> askText(const std::string& caption, const std::string& prompt,
                                               const std::string& text) = 0;
};

}  // namespace editor
