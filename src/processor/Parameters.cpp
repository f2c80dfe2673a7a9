// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Parameters.h"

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

    /** A linear range on a 0.1 grid, computed exactly as the framework's own, except that a
        value that is not a number lands on the start of the range.
    */
    juce::NormalisableRange<float> nanSafeRange (float minimum, float maximum)
    {
        constexpr float step = 0.1f;

        juce::NormalisableRange<float> range (
            minimum,
            maximum,
            [] (float start, float end, float proportion)
            { return start + (end - start) * proportion; },
            [] (float start, float end, float value)
            { return (value - start) / (end - start); },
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
