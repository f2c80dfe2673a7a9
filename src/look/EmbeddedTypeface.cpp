// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EmbeddedTypeface.h"

#include <QB4T7Assets.h>

#include <mutex>

namespace qb4t7
{
namespace
{
    /** Keeps the typeface until the framework shuts down rather than until the process's
        statics are torn down. The framework's leak detectors count the typeface's cached
        glyphs, and their counters are statics made after it, so they would be gone first
        and report every glyph as leaked. A plug-in's module shuts the framework down when
        its last instance closes; the next instance makes the typeface again.
    */
    class TypefaceHolder : public juce::DeletedAtShutdown
    {
    public:
        static juce::Typeface::Ptr get()
        {
            const std::scoped_lock lock (mutex);

            if (instance == nullptr)
                instance = new TypefaceHolder();

            return instance->typeface;
        }

        ~TypefaceHolder() override
        {
            const std::scoped_lock lock (mutex);
            instance = nullptr;
        }

        TypefaceHolder (const TypefaceHolder&) = delete;
        TypefaceHolder& operator= (const TypefaceHolder&) = delete;

    private:
        TypefaceHolder() = default;

        const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
            QB4T7Assets::panel_font_ttf,
            static_cast<size_t> (QB4T7Assets::panel_font_ttfSize));

        static inline std::mutex mutex;
        static inline TypefaceHolder* instance = nullptr;
    };
} // namespace

juce::Typeface::Ptr embeddedTypeface()
{
    // Made on first use, which the processor's constructor forces, and never during static
    // initialisation: creating a typeface goes through JUCE's own statics (font directories,
    // string pool), which may not exist yet while the library is being loaded.
    return TypefaceHolder::get();
}

juce::Font embeddedFont (float height)
{
    if (const auto typeface = embeddedTypeface())
        return juce::Font (typeface).withHeight (height);

    return juce::Font (height);
}
} // namespace qb4t7
