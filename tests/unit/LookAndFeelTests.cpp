// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "look/EmbeddedTypeface.h"
#include "look/LookAndFeelOstrevane.h"

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    TEST (EmbeddedTypeface, IsOneSharedTypefaceUsedByTheLookAndFeel)
    {
        const auto& typeface = embeddedTypeface();
        ASSERT_NE (typeface, nullptr);
        // Comparing the reference with a second call's result checks that every call hands back
        // the same shared typeface, not a new one each time.
        EXPECT_EQ (typeface, embeddedTypeface());
        EXPECT_FALSE (typeface->getName().isEmpty());

        LookAndFeelOstrevane lookAndFeel;
        // The base font, the label font and the popup menu font must all point to the one embedded
        // typeface. The temporary label from make_unique lives until the end of its full
        // expression, so getLabelFont can use it.
        EXPECT_EQ (lookAndFeel.baseFont.getTypefacePtr(), typeface);
        EXPECT_FLOAT_EQ (lookAndFeel.defaultFontHeight, 19.0f);
        EXPECT_EQ (lookAndFeel.getLabelFont (*std::make_unique<juce::Label>()).getTypefacePtr(), typeface);
        // The height in points is derived from the font's height, so the small tolerance allows
        // for rounding in that conversion.
        EXPECT_NEAR (lookAndFeel.getPopupMenuFont().getHeightInPoints(), 19.0f, 0.01f);
    }

    // Each palette entry is checked as a whole ARGB word, so alpha counts too: an entry of
    // 0x00000000 requires a fully transparent colour, not just black.
    TEST (LookAndFeelOstrevane, SetsItsPalette)
    {
        struct Entry
        {
            int id;
            juce::uint32 argb;
        };

        const Entry entries[] = {
            { juce::Label::textColourId, 0xffcecdc9 },
            { juce::Label::textWhenEditingColourId, 0xff000000 },
            { juce::Label::backgroundColourId, 0x31000000 },
            { juce::Label::backgroundWhenEditingColourId, 0xffcecdc9 },
            { juce::Label::outlineWhenEditingColourId, 0xffcecdc9 },
            { juce::ComboBox::backgroundColourId, 0x31000000 },
            { juce::ComboBox::outlineColourId, 0x00000000 },
            { juce::ComboBox::buttonColourId, 0x00000000 },
            { juce::ComboBox::arrowColourId, 0x00000000 },
            { juce::ComboBox::textColourId, 0xffcecdc9 },
            { juce::PopupMenu::backgroundColourId, 0xff36414e },
            { juce::PopupMenu::textColourId, 0xffcecdc9 },
            { juce::PopupMenu::highlightedBackgroundColourId, 0xffcecdc9 },
            { juce::PopupMenu::headerTextColourId, 0xffcecdc9 },
            { juce::PopupMenu::highlightedTextColourId, 0xff36414e },
            { juce::TextButton::buttonColourId, 0x31000000 },
            { juce::TextButton::textColourOffId, 0xffcecdc9 },
            { juce::TextButton::buttonOnColourId, 0x31000000 },
            { juce::TextButton::textColourOnId, 0xff36414e },
            { juce::TextEditor::backgroundColourId, 0x00000000 },
            { juce::Slider::thumbColourId, 0x00000000 },
            { juce::Slider::textBoxTextColourId, 0xffcecdc9 },
            { juce::Slider::textBoxOutlineColourId, 0x00000000 },
            { juce::Slider::textBoxHighlightColourId, 0xff000000 },
            { juce::Slider::rotarySliderFillColourId, 0xffcecdc9 },
            { juce::ProgressBar::backgroundColourId, 0x00000000 },
            { juce::ProgressBar::foregroundColourId, 0x00000000 },
        };

        LookAndFeelOstrevane lookAndFeel;

        // The colour id is printed in hex so a failure names the entry that broke.
        for (const auto& entry : entries)
            EXPECT_EQ (lookAndFeel.findColour (entry.id).getARGB(), entry.argb) << "colour id 0x" << juce::String::toHexString (entry.id);

        // Everything else is the framework's: the panel paints with this one.
        EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), juce::LookAndFeel_V3().findColour (juce::ResizableWindow::backgroundColourId));
    }

    //==============================================================================
    /** Draws labels with the look-and-feel into a transparent image of their size. */
    class LabelDrawing : public ::testing::Test
    {
    protected:
        // The label gets the look-and-feel through its parent rather than directly. Its text is
        // white so that it matches the white that drawnWithEmbeddedFont draws with, and pixel
        // comparisons can then be exact.
        LabelDrawing()
        {
            parent.setLookAndFeel (&lookAndFeel);
            parent.setSize (200, 40);
            parent.addAndMakeVisible (label);
            label.setBounds (0, 0, 200, 40);
            label.setText ("88", juce::dontSendNotification);
            label.setColour (juce::Label::textColourId, juce::Colours::white);
        }

        // Detaching the label and clearing the parent's look-and-feel here means that when the
        // members are destroyed afterwards, no component still refers to lookAndFeel.
        ~LabelDrawing() override
        {
            parent.removeAllChildren();
            parent.setLookAndFeel (nullptr);
        }

        // The image starts cleared to transparent, and drawLabel is called directly, so it holds
        // only what drawLabel paints and none of the component's own painting.
        juce::Image draw()
        {
            juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
            juce::Graphics g (image);
            lookAndFeel.drawLabel (g, label);
            return image;
        }

        /** Height in pixels of the rows holding opaque text (alpha above half). */
        static int inkHeight (const juce::Image& image)
        {
            // These start values mean an image with no opaque pixel yields -1 - height + 1, a
            // negative height. Opaque rows 12 to 27 give 27 - 12 + 1 = 16.
            auto top = image.getHeight(), bottom = -1;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() > 128)
                    {
                        top = juce::jmin (top, y);
                        bottom = juce::jmax (bottom, y);
                    }

            return bottom - top + 1;
        }

        /** The label's text drawn straight with the embedded font, as the label should be. */
        juce::Image drawnWithEmbeddedFont (float height) const
        {
            juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (embeddedFont (height));
            // This passes the label's own justification, minimum horizontal scale and a line limit
            // equal to its height (40), so the only difference from drawLabel would be the font.
            g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(), label.getHeight(), label.getMinimumHorizontalScale());
            return image;
        }

        // Whole pixels are compared, colour and alpha together, so 0 means the two images are
        // identical.
        static int countDifferences (const juce::Image& a, const juce::Image& b)
        {
            auto count = 0;

            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    count += a.getPixelAt (x, y) == b.getPixelAt (x, y) ? 0 : 1;

            return count;
        }

        // 255 means at least one pixel is fully opaque, which the disabled test uses as the text's
        // undimmed opacity.
        static int maxAlpha (const juce::Image& image)
        {
            auto result = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    result = juce::jmax (result, static_cast<int> (image.getPixelAt (x, y).getAlpha()));

            return result;
        }

        /** A point inside the pill but left of the centred text. */
        juce::Colour pillPixel (const juce::Image& image) const { return image.getPixelAt (label.getHeight() / 2, label.getHeight() / 2); }

        LookAndFeelOstrevane lookAndFeel;
        juce::Component parent;
        juce::Label label;
    };

    TEST_F (LabelDrawing, DrawsAtTheDefaultHeightOrTheFontHeightProperty)
    {
        const auto atDefault = draw();
        EXPECT_EQ (countDifferences (atDefault, drawnWithEmbeddedFont (19.0f)), 0);

        // The property is set as a double while the reference is drawn at 15.0f. Besides matching
        // that reference, the smaller text must differ from the default and have fewer rows of
        // ink.
        label.getProperties().set (LookAndFeelOstrevane::fontHeightProperty, 15.0);
        const auto atFifteen = draw();
        EXPECT_EQ (countDifferences (atFifteen, drawnWithEmbeddedFont (15.0f)), 0);
        EXPECT_GT (countDifferences (atFifteen, atDefault), 0);
        EXPECT_LT (inkHeight (atFifteen), inkHeight (atDefault));
    }

    TEST_F (LabelDrawing, DrawsThePillOnlyBehindEditableLabels)
    {
        // A label that is not editable gets no pill at the sampled point, even though its palette
        // background is 0x31000000.
        EXPECT_EQ (pillPixel (draw()).getAlpha(), 0) << "not editable";

        label.setEditable (true);
        const auto editable = draw();
        EXPECT_EQ (pillPixel (editable).getARGB(), 0x31000000u);
        // The corner pixel stays transparent because the pill's ends are rounded, not square.
        EXPECT_EQ (editable.getPixelAt (0, 0).getAlpha(), 0) << "rounded ends";

        // With single-click editing off and double-click editing on, the label still counts as
        // editable.
        label.setEditable (false, true);
        EXPECT_EQ (pillPixel (draw()).getARGB(), 0x31000000u) << "editable on double click";

        // The pill is painted in the label's background colour, so a transparent background
        // removes it.
        label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        EXPECT_EQ (pillPixel (draw()).getAlpha(), 0) << "transparent background";
    }

    TEST_F (LabelDrawing, DisabledLabelsFadeTheirTextAndDarkenThePill)
    {
        EXPECT_EQ (maxAlpha (draw()), 255);

        // Disabling the parent is enough, since the label's enabled state follows its parents. The
        // tolerance of 2 allows for rounding when the alpha is halved.
        parent.setEnabled (false);
        const auto faded = maxAlpha (draw());
        EXPECT_NEAR (faded, 128, 2) << "half the text's opacity";

        label.setEditable (true);
        // The pill of a disabled editable label is drawn in a colour other than its enabled
        // 0x31000000.
        EXPECT_EQ (pillPixel (draw()).getARGB(), 0x80000000u);
    }

    //==============================================================================
    TEST (LookAndFeelOstrevane, SliderTextBoxesTakeTheSlidersColours)
    {
        struct Case
        {
            juce::Slider::SliderStyle style;
            juce::uint32 labelBackground;
            juce::uint8 editorAlpha;
        };

        // Both bar styles get a transparent label background and an editor at alpha 0xb2. The
        // rotary style takes the slider's opaque 0xff123456 and keeps full alpha.
        const Case cases[] = {
            { juce::Slider::LinearBarVertical, 0x00000000, 0xb2 },
            { juce::Slider::LinearBar, 0x00000000, 0xb2 },
            { juce::Slider::RotaryVerticalDrag, 0xff123456, 0xff },
        };

        LookAndFeelOstrevane lookAndFeel;

        for (const auto& c : cases)
        {
            // NoTextBox keeps the slider from building its own box, so the only box is the one
            // createSliderTextBox returns, which unique_ptr then owns.
            juce::Slider slider (c.style, juce::Slider::NoTextBox);
            slider.setLookAndFeel (&lookAndFeel);
            slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff123456));
            slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffcbc6ab));

            const std::unique_ptr<juce::Label> box (lookAndFeel.createSliderTextBox (slider));
            EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
            EXPECT_EQ (box->findColour (juce::Label::backgroundColourId).getARGB(), c.labelBackground);
            EXPECT_EQ (box->findColour (juce::Label::textColourId).getARGB(), 0xffcbc6abu);
            EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff123456).withAlpha (c.editorAlpha));
            // Selected text is drawn in the editing background's colour on the highlight, so
            // it stays readable where the framework would draw it black on black.
            EXPECT_EQ (box->findColour (juce::TextEditor::highlightColourId).getARGB(), 0xff000000u);
            EXPECT_EQ (box->findColour (juce::TextEditor::highlightedTextColourId).getARGB(), 0xffcecdc9u);
            slider.setLookAndFeel (nullptr);
        }
    }

    TEST (LookAndFeelOstrevane, HighlightsPopupMenuItemsAndDimsInactiveOnes)
    {
        LookAndFeelOstrevane lookAndFeel;
        const juce::Rectangle<int> area { 0, 0, 120, 24 };

        // Each item is drawn alone into a transparent image, and one pixel near the top-right
        // corner is sampled. The arguments after highlighted mark it as not ticked, with no
        // submenu, no shortcut, no icon and no text colour.
        const auto drawItem = [&] (bool active, bool highlighted)
        {
            juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
            juce::Graphics g (image);
            lookAndFeel.drawPopupMenuItem (g, area, false, active, highlighted, false, false, "Item", {}, nullptr, nullptr);
            return image.getPixelAt (area.getRight() - 3, 3); // inside the item, clear of the text
        };

        EXPECT_EQ (drawItem (true, true).getARGB(), 0xffcecdc9u);
        EXPECT_EQ (drawItem (true, false).getAlpha(), 0) << "the menu draws its own background";
        // An inactive but highlighted item still shows the full highlight, because the fill is
        // drawn before the opacity is lowered for inactive items.
        EXPECT_EQ (drawItem (false, true).getARGB(), 0xffcecdc9u) << "the fill comes before the opacity";
    }
} // namespace
} // namespace qb4t7
