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
        constexpr float step = 0.1f;

        using Function = juce::NormalisableRange<float>::ValueRemapFunction;
        juce::NormalisableRange<float> range (
            minimum,
            maximum,
            Function {},
            Function {},
            [] (float start, float end, float value)
            {
                if (std::isnan (value))
                    return start;

                value = start + step * std::floor ((value - start) / step + 0.5f);
                return (value <= start || end <= start) ? start : (value >= end ? end : value);
            });

        range.interval = step;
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
} // namespace

void addTo (Processor& p)
{
    p.addParameter (p.inputParam = makeDecibelFloat ("Input", -20.0f, 20.0f, -8.0f));
    p.addParameter (p.outputParam = makeDecibelFloat ("Output", -20.0f, 20.0f, 8.0f));
    p.addParameter (p.deepParam = makeSwitch ("Deep"));
    p.addParameter (p.relaxedParam = makeSwitch ("Relaxed"));
    p.addParameter (p.dualMonoParam = makeSwitch ("DualMono"));
    p.addParameter (p.negativeParam = makeSwitch ("Negative"));
    p.addParameter (p.mixParam = makeDecibelFloat ("Mix", 0.0f, 100.0f, 100.0f));
    p.addParameter (p.meterTypeParam = makeMeterType());
    p.addParameter (p.bypassParam = makeSwitch ("Bypass"));
}

EngineControls readControls (const Processor& p) noexcept
{
    EngineControls c;
    c.inputDb = p.inputParam->get();
    // The value a parameter holds is on its grid already; its range alone gives the position.
    c.inputPosition = p.inputParam->range.convertTo0to1 (c.inputDb);
    c.outputDb = p.outputParam->get();
    c.mixPercent = p.mixParam->get();
    c.deep = p.deepParam->get();
    c.relaxed = p.relaxedParam->get();
    c.dualMono = p.dualMonoParam->get();
    c.negative = p.negativeParam->get();
    c.meterType = p.meterTypeParam->getIndex();
    return c;
}

juce::AudioParameterFloat* makeDecibelFloat (const char* id, float minimum, float maximum, float defaultValue)
{
    return new juce::AudioParameterFloat (juce::ParameterID { id, 0 },
                                          id,
                                          nanSafeRange (minimum, maximum),
                                          defaultValue,
                                          decibelAttributes());
}

juce::AudioParameterBool* makeSwitch (const char* id)
{
    return new NanSafeSwitch (juce::ParameterID { id, 0 },
                              id,
                              false,
                              juce::AudioParameterBoolAttributes().withValueFromStringFunction ([] (const juce::String& text)
                                                                                                { return switchFromText (text); }));
}

juce::AudioParameterChoice* makeMeterType()
{
    return new juce::AudioParameterChoice (juce::ParameterID { "MeterType", 0 },
                                           "MeterType",
                                           juce::StringArray { "OUT", "GR" },
                                           1);
}
} // namespace qb4t7::Parameters
