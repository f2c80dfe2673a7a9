// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace juce
{
// JUCE's own message pump, which its tests use too: the build forbids modal loops, so
// runDispatchLoopUntil is not available.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qb4t7::test
{
/** What a host sees of one parameter: every notified value and every gesture edge. */
class HostRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    enum class Kind
    {
        value,
        gestureBegin,
        gestureEnd
    };

    struct Event
    {
        Kind kind;
        float value;
    };

    explicit HostRecorder (juce::AudioProcessorParameter& parameterToWatch)
        : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }

    ~HostRecorder() override { parameter.removeListener (this); }

    std::vector<float> values() const
    {
        std::vector<float> result;

        for (const auto& e : events)
            if (e.kind == Kind::value)
                result.push_back (e.value);

        return result;
    }

    int count (Kind kind) const
    {
        int n = 0;

        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;

        return n;
    }

    bool empty() const { return events.empty(); }
    void clear() { events.clear(); }

    std::vector<Event> events;

private:
    void parameterValueChanged (int, float newValue) override { events.push_back ({ Kind::value, newValue }); }
    void parameterGestureChanged (int, bool starting) override { events.push_back ({ starting ? Kind::gestureBegin : Kind::gestureEnd, 0.0f }); }

    juce::AudioProcessorParameter& parameter;
};

/** A host's automation: the value is set without telling the parameter's listeners. */
inline void automate (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.setValue (normalised);
}

/** Runs the message loop (timers included) for the given time. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Delivers the messages already posted (a text editor reports its return key that way). */
inline void dispatchPending()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** Runs the message loop until every 100 ms poll has run at least once, and for 250 ms at
    least. A fixed time is not enough on a loaded machine, where the timers' thread can fall
    behind by more than a poll: a probe started now with a longer interval falls due after
    every poll already running, and the framework calls due timers in the order they fall due,
    so once the probe has fired, every poll has too. */
inline void pumpPastOnePoll()
{
    struct Probe : juce::Timer
    {
        bool fired = false;
        void timerCallback() override
        {
            fired = true;
            stopTimer();
        }
    } probe;

    const auto start = juce::Time::getMillisecondCounter();
    probe.startTimer (250);

    // Bounded, so that a stalled message loop fails the test's own checks rather than hanging.
    while ((! probe.fired || juce::Time::getMillisecondCounter() - start < 250)
           && juce::Time::getMillisecondCounter() - start < 10000)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

struct Press
{
    juce::ModifierKeys mods {};
    int clicks = 1;
};

/** A mouse event as the framework would deliver it to the component. */
inline juce::MouseEvent mouseEvent (juce::Component& component,
                                    juce::Point<float> position,
                                    juce::Point<float> downPosition,
                                    juce::ModifierKeys mods,
                                    int clicks,
                                    bool dragged,
                                    juce::Time time = juce::Time::getCurrentTime())
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &component,
             &component,
             time,
             downPosition,
             time,
             clicks,
             dragged };
}

/** Press and release at one point. */
inline void click (juce::Component& component, juce::Point<float> at, Press press = {})
{
    const auto held = press.mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEvent (component, at, at, held, press.clicks, false));
    component.mouseUp (mouseEvent (component, at, at, press.mods, press.clicks, false));
}

inline void click (juce::Component& component, Press press = {})
{
    click (component, component.getLocalBounds().getCentre().toFloat(), press);
}

/** Press, move in steps to the offset, release. */
inline void drag (juce::Component& component, juce::Point<float> offset, int steps = 20, juce::ModifierKeys mods = {})
{
    const auto start = component.getLocalBounds().getCentre().toFloat();
    const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEvent (component, start, start, held, 1, false));

    for (int i = 1; i <= steps; ++i)
        component.mouseDrag (mouseEvent (component, start + offset * (static_cast<float> (i) / static_cast<float> (steps)), start, held, 1, true));

    component.mouseUp (mouseEvent (component, start + offset, start, mods, 1, true));
}

/** One wheel notch; every call is a separate event in time, as the slider expects. */
inline void wheel (juce::Component& component, float deltaY, juce::ModifierKeys mods = {})
{
    static juce::int64 tick = 0;
    const auto at = component.getLocalBounds().getCentre().toFloat();
    const auto time = juce::Time (juce::Time::currentTimeMillis() + ++tick);
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    component.mouseWheelMove (mouseEvent (component, at, at, mods, 0, false, time), details);
}

/** Typing a value into a label: open its editor, type, press return. */
inline void typeInto (juce::Label& label, const juce::String& text)
{
    // A user can only type into a field on screen, and the framework asserts when a text
    // editor that is not showing takes the keyboard focus: a field whose component is not on
    // screen is put there for the typing.
    auto& window = *label.getTopLevelComponent();
    const auto wasOnScreen = window.isOnDesktop();
    const auto wasVisible = window.isVisible();

    if (! wasOnScreen)
    {
        window.setVisible (true);
        window.addToDesktop (0);
    }

    label.showEditor();

    if (auto* const editor = label.getCurrentTextEditor())
    {
        editor->setText (text, true);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    dispatchPending();

    if (! wasOnScreen)
    {
        window.removeFromDesktop();
        window.setVisible (wasVisible);
    }
}
} // namespace qb4t7::test
