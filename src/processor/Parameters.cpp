// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Parameters.h"

#include "Processor.h"
#include "text/ParameterText.h"

#include <cmath>

namespace qb4t7::Parameters
{
namespace
{
    juce::AudioParameterFloatAttributes decibelAttributes()
    {
        return juce::AudioParameterFloatAttributes()
            .withLabel ({})
            .withStringFromValueFunction ([] (float value, int maximumLength)
                                          { return decibelText (value, maximumLength); })
            .withValueFromStringFunction ([] (const juce::String& text)
                                          { return static_cast<float> (leadingNumber (text)); });
    }

    /** A linear range on a 0.1 grid, the framework's own except that a value that is not a
        number lands on the start of the range.
    */
    juce::NormalisableRange<float> nanSafeRange (float minimum, float maximum)
    {
        using Function = juce::NormalisableRange<float>::ValueRemapFunction;
        juce::NormalisableRange<float> range (
            minimum,
            maximum,
            Function {},
            Function {},
            [] (float start, float end, float value)
            { return snapToGrid (start, end, value); });

        range.interval = gridStep;
        return range;
    }

    /** The framework's switch, except that a NaN is stored as off. The framework keeps its
        stored value private, so the NaN it has just stored is replaced at once, on the same
        thread, before the write returns to the host: the engine would read it as off anyway.
    */
    class NanSafeSwitch final : public juce::AudioParameterBool
    {
    public:
        using juce::AudioParameterBool::AudioParameterBool;

    protected:
        void valueChanged (bool) override
        {
            auto& parameter = static_cast<juce::AudioProcessorParameter&> (*this);

            if (std::isnan (parameter.getValue()))
                parameter.setValue (0.0f);
        }
    };

    /** Input, Output or Mix: a float on a linear range with a 0.1 grid, shown as decibel text.
        A value that is not a number (a host may send a NaN) lands on the start of the range
        instead of being stored and reaching the engine.
    */
    juce::AudioParameterFloat* makeFloat (const Definition& d)
    {
        jassert (d.kind == Kind::decibels || d.kind == Kind::percent);
        return new juce::AudioParameterFloat (juce::ParameterID { d.id, 0 }, d.id, nanSafeRange (d.minimum, d.maximum), d.defaultValue, decibelAttributes());
    }

    /** An off/on switch. A NaN from a host is stored as off, where the framework's own switch
        would keep the NaN and report it back to the host.
    */
    juce::AudioParameterBool* makeSwitch (const Definition& d)
    {
        jassert (d.kind == Kind::toggle);
        return new NanSafeSwitch (juce::ParameterID { d.id, 0 },
                                  d.id,
                                  d.defaultValue >= 0.5f,
                                  juce::AudioParameterBoolAttributes().withValueFromStringFunction ([] (const juce::String& text)
                                                                                                    { return switchFromText (text); }));
    }

    juce::AudioParameterChoice* makeChoice (const Definition& d)
    {
        jassert (d.kind == Kind::choice);
        juce::StringArray choices;
        for (const auto* choice : d.choices)
            choices.add (choice);
        return new juce::AudioParameterChoice (juce::ParameterID { d.id, 0 }, d.id, choices, juce::roundToInt (d.defaultValue));
    }
} // namespace

void addTo (Processor& p)
{
    const auto& d = definitions;
    p.addParameter (p.inputParam = makeFloat (d[input]));
    p.addParameter (p.outputParam = makeFloat (d[output]));
    p.addParameter (p.deepParam = makeSwitch (d[deep]));
    p.addParameter (p.relaxedParam = makeSwitch (d[relaxed]));
    p.addParameter (p.dualMonoParam = makeSwitch (d[dualMono]));
    p.addParameter (p.negativeParam = makeSwitch (d[negative]));
    p.addParameter (p.mixParam = makeFloat (d[mix]));
    p.addParameter (p.meterTypeParam = makeChoice (d[meterType]));
    p.addParameter (p.bypassParam = makeSwitch (d[bypass]));
}

PlainValues plainValuesOf (const Processor& p) noexcept
{
    const auto onOff = [] (const juce::AudioParameterBool* param)
    { return param->get() ? 1.0f : 0.0f; };

    PlainValues values {};
    values[input] = p.inputParam->get();
    values[output] = p.outputParam->get();
    values[deep] = onOff (p.deepParam);
    values[relaxed] = onOff (p.relaxedParam);
    values[dualMono] = onOff (p.dualMonoParam);
    values[negative] = onOff (p.negativeParam);
    values[mix] = p.mixParam->get();
    values[meterType] = static_cast<float> (p.meterTypeParam->getIndex());
    values[bypass] = onOff (p.bypassParam);
    return values;
}

EngineControls readControls (const Processor& p) noexcept
{
    return controlsOf (plainValuesOf (p));
}
} // namespace qb4t7::Parameters
