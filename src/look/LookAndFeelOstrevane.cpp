// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "LookAndFeelOstrevane.h"

#include "EmbeddedTypeface.h"

namespace qb4t7
{
namespace
{
    // Light text is the colour of label, combo box and menu text. It is also the fill behind a
    // highlighted menu item and the background of a label while it is being edited.
    const juce::Colour lightText { 0xffcecdc9 };
    // The pill behind labels and text buttons. This must be set on labels before the constructor
    // copies the label background into the combo box background.
    const juce::Colour translucentBlack { 0x31000000 };
    const juce::Colour slate { 0xff36414e };

    // The size of menu and label-editor text, in points through withPointHeight, unlike
    // defaultFontHeight, which is a plain font height.
    constexpr float menuPointHeight = 19.0f;

    // Multiplies the alpha by the factor, rounds it and caps it at 255. For example, alpha 200
    // with factor 0.5 gives 100, and alpha 255 with factor 0.5 gives 128.
    juce::Colour withScaledAlpha (juce::Colour colour, float factor)
    {
        const auto alpha = juce::jmin (255, juce::roundToInt (static_cast<float> (colour.getAlpha()) * factor));
        return colour.withAlpha (static_cast<juce::uint8> (alpha));
    }

    // Bar sliders draw their value over the bar itself, so createSliderTextBox gives their text
    // box no background of its own.
    bool isBarStyle (const juce::Slider& slider)
    {
        const auto style = slider.getSliderStyle();
        return style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
    }
} // namespace

LookAndFeelOstrevane::LookAndFeelOstrevane()
{
    setColour (juce::Label::textColourId, lightText);
    setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xff000000));
    setColour (juce::Label::backgroundColourId, translucentBlack);
    setColour (juce::Label::backgroundWhenEditingColourId, lightText);
    setColour (juce::Label::outlineWhenEditingColourId, lightText);
    // Combo boxes wear the same pill as labels.
    setColour (juce::ComboBox::backgroundColourId, findColour (juce::Label::backgroundColourId));
    // Outline, button and arrow are fully transparent, so a combo box shows only the pill that
    // drawComboBox fills.
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::buttonColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::textColourId, lightText);
    setColour (juce::PopupMenu::backgroundColourId, slate);
    setColour (juce::PopupMenu::textColourId, lightText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, lightText);
    setColour (juce::PopupMenu::headerTextColourId, lightText);
    setColour (juce::PopupMenu::highlightedTextColourId, slate);
    setColour (juce::TextButton::buttonColourId, translucentBlack);
    setColour (juce::TextButton::textColourOffId, lightText);
    setColour (juce::TextButton::buttonOnColourId, translucentBlack);
    setColour (juce::TextButton::textColourOnId, slate);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::thumbColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxTextColourId, lightText);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xff000000));
    setColour (juce::Slider::rotarySliderFillColourId, lightText);
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0x00000000));

    // The typeface at the framework's default height. Every drawing method copies it and sets the
    // height it needs, so this height is never used as it stands.
    baseFont = embeddedFont (juce::Font().getHeight());
    defaultFontHeight = 19.0f;
}

// Draws a full pill, with corner radius equal to half the height, in the button's own
// buttonColourId, ignoring the colour passed in. Hovering adds a faint white layer over the same
// shape instead of changing the base colour.
void LookAndFeelOstrevane::drawButtonBackground (juce::Graphics& g,
                                                 juce::Button& button,
                                                 const juce::Colour&,
                                                 bool shouldDrawButtonAsHighlighted,
                                                 bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const auto corner = 0.5f * bounds.getHeight();

    g.setColour (button.findColour (juce::TextButton::buttonColourId));
    g.fillRoundedRectangle (bounds, corner);

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (juce::Colour (0x19ffffff));
        g.fillRoundedRectangle (bounds, corner);
    }
}

// Text buttons use the label text colour and defaultFontHeight, centred on one line shrunk to fit.
void LookAndFeelOstrevane::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (baseFont.withHeight (defaultFontHeight));
    g.setColour (button.findColour (juce::Label::textColourId));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
}

void LookAndFeelOstrevane::drawPopupMenuItem (juce::Graphics& g,
                                              const juce::Rectangle<int>& area,
                                              bool isSeparator,
                                              bool isActive,
                                              bool isHighlighted,
                                              bool isTicked,
                                              bool hasSubMenu,
                                              const juce::String& text,
                                              const juce::String& shortcutKeyText,
                                              const juce::Drawable* icon,
                                              const juce::Colour* textColour)
{
    // A separator is an etched groove: a dark one-pixel line just above the middle and a light one
    // below it. For a 20-pixel row, 9 rows are skipped, the dark line is row 9 and the light line
    // is row 10.
    if (isSeparator)
    {
        auto line = area.reduced (5, 0);
        line.removeFromTop (line.getHeight() / 2 - 1);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (line.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (line.removeFromTop (1));
        return;
    }

    // An item's own colour, when the menu gives one, wins over the menu's text colour. A
    // highlighted item uses the highlighted text colour instead.
    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour);
    }

    // The opacity applies to everything drawn after it: icon, tick, arrow, text and shortcut.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    // The font is capped at the row's height so text never overflows a short item.
    const auto maxFontHeight = static_cast<float> (area.getHeight());

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The icon column is 5/4 of the inner row height, inset by 3. For a 24-pixel row the inner
    // height is 22, the column is 27 wide, and the icon fits in 21 by 16.
    const auto iconArea = r.removeFromLeft ((r.getHeight() * 5) / 4).reduced (3).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // The arrow strip is as wide as the arrow's height, truncated to whole pixels. The
        // triangle points right and is 0.6 of that height wide, from the strip's left edge.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (arrowH)).getX());
        const auto halfH = static_cast<float> (r.getCentreY());

        juce::Path arrow;
        arrow.addTriangle (x, halfH - arrowH * 0.5f, x, halfH + arrowH * 0.5f, x + arrowH * 0.6f, halfH);
        g.fillPath (arrow);
    }

    // A 3-pixel right margin. The shortcut is drawn right-aligned in the same area as the item
    // text, so long text and a shortcut can overlap.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // Shortcuts are three quarters of the item's height and slightly narrowed.
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

// Returns the embedded typeface at menuPointHeight in points, or the framework's default font if
// the typeface is missing.
juce::Font LookAndFeelOstrevane::getPopupMenuFont()
{
    return embeddedFont (menuPointHeight).withPointHeight (menuPointHeight);
}

// Only the pill background is drawn; the arrow and button arguments are ignored. The radius uses
// integer halving, so a 25-pixel box gets radius 12.
void LookAndFeelOstrevane::drawComboBox (juce::Graphics& g,
                                         int width,
                                         int height,
                                         bool,
                                         int,
                                         int,
                                         int,
                                         int,
                                         juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), static_cast<float> (height / 2));
}

// The text sits 10 pixels in from each side, clear of the pill's rounded ends.
void LookAndFeelOstrevane::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (10, 0, box.getWidth() - 20, box.getHeight());
}

// The height comes from the label's fontHeightProperty, read as a number, or from
// defaultFontHeight. A pill is filled only for editable labels whose background is not fully
// transparent. A disabled label's pill takes a fixed alpha of 0x80, and its text and outline are
// drawn at half their alpha.
void LookAndFeelOstrevane::drawLabel (juce::Graphics& g, juce::Label& label)
{
    auto font = baseFont;
    const auto& properties = label.getProperties();
    font.setHeight (properties.contains (fontHeightProperty)
                        ? static_cast<float> (static_cast<double> (properties[fontHeightProperty]))
                        : defaultFontHeight);
    g.setFont (font);

    const auto enabled = label.isEnabled();
    const auto bounds = label.getLocalBounds();
    const auto background = label.findColour (juce::Label::backgroundColourId);

    if ((label.isEditableOnSingleClick() || label.isEditableOnDoubleClick()) && background.getAlpha() != 0)
    {
        g.setColour (enabled ? background : background.withAlpha (static_cast<juce::uint8> (0x80)));
        g.fillRoundedRectangle (bounds.toFloat(), 0.5f * static_cast<float> (bounds.getHeight()));
    }

    if (! label.isBeingEdited())
    {
        const auto alphaFactor = enabled ? 1.0f : 0.5f;
        g.setColour (withScaledAlpha (label.findColour (juce::Label::textColourId), alphaFactor));
        // As many lines are allowed as the label is pixels tall, but at least one.
        g.drawFittedText (label.getText(),
                          bounds,
                          label.getJustificationType(),
                          juce::jmax (1, label.getHeight()),
                          label.getMinimumHorizontalScale());
        g.setColour (withScaledAlpha (label.findColour (juce::Label::outlineColourId), alphaFactor));
    }
    else if (enabled)
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    // The outline uses the colour set last: the label's outline colour, scaled when not being
    // edited.
    g.drawRect (bounds.toFloat(), 1.0f);
}

// The same font as popup menus, regardless of the label passed.
juce::Font LookAndFeelOstrevane::getLabelFont (juce::Label&)
{
    return embeddedFont (menuPointHeight).withPointHeight (menuPointHeight);
}

// Returns a new label that the slider takes ownership of. Text and outline colours come from the
// slider's text box colours. A bar slider's editor gets a partly transparent background (alpha
// 0xb2) so the bar still shows through; other sliders get an opaque one.
juce::Label* LookAndFeelOstrevane::createSliderTextBox (juce::Slider& slider)
{
    auto* const label = new juce::Label();
    const auto bar = isBarStyle (slider);
    const auto boxBackground = slider.findColour (juce::Slider::textBoxBackgroundColourId);

    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::Label::backgroundColourId, bar ? juce::Colour (0x00000000) : boxBackground);
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId, boxBackground.withAlpha (static_cast<juce::uint8> (bar ? 0xb2 : 0xff)));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    // The framework draws selected text black, which on the black highlight would vanish;
    // selected text takes the colour of the editing background instead, in reverse video.
    label->setColour (juce::TextEditor::highlightedTextColourId, findColour (juce::Label::backgroundWhenEditingColourId));
    return label;
}
} // namespace qb4t7
