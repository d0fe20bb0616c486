/*
 * Builds the settings menu's items, lays them out in a fixed design scaled to fit the component,
 * paints them, and turns clicks, hovers and ButtonArea presses into calls to the owner's
 * callbacks. The constructor fills items (the two toggles only when showKnobOptions is set, then
 * the two links) and gives each a ButtonArea whose press runs activateItem, the same path a mouse
 * click takes. resized must run before paint or any hit-testing: it sets panelBounds, every item's
 * bounds, the separator rows and the version label's rectangle, which paint, itemIndexAt and
 * getSeparatorBounds read. Toggle state is held twice, in each item's checked flag and in
 * knobAnimation or softStop, and the setters and activateItem update both.
 */
#include "displays/DropdownMenuComponent.h"

#include "theme/EmbeddedFonts.h"

namespace
{
namespace Colours
{
    const juce::Colour checkMark { 0xfffafcfe };
    const juce::Colour background { 0xfff6f9fe };
    const juce::Colour hover { 0xffeef3fc };
    const juce::Colour boxOff { 0xffdae3f3 };
    const juce::Colour separator { 0xffc8d7f0 };
    const juce::Colour shadow { 0xff91a5ca };
    const juce::Colour accent { 0xff5996ff };
    const juce::Colour text { 0xff305aa3 };
} // namespace Colours

// Toggles are told apart by these texts: setToggle and activateItem compare an item's text with
// them, so a change here changes what they match.
const juce::String knobAnimationText ("Knob animation");
const juce::String softStopText ("Soft stop at 100%");
// The literal "v" and the version macro are joined at compile time into one string.
const juce::String versionText ("v" JucePlugin_VersionString);

// Design units: the panel's width, the margin around it, and the item rows.
constexpr float panelWidth = 218.0f;
// Every side of the panel gets this margin; resized adds twice it to both panel sizes when
// fitting, so a 290 by 332 component with all four items gives scale 1.
constexpr float margin = 36.0f;
// Rows start 45 units apart and are 37 high, leaving 8 units between items.
constexpr float rowPitch = 45.0f;
constexpr float firstRowY = 8.0f;
constexpr float knobOptionsGap = 12.0f; // the first separator's room below the two toggles
constexpr float itemX = 8.0f;
// itemX + itemWidth is 210, so rows keep 8 units from both sides of the 218-wide panel.
constexpr float itemWidth = 202.0f;
constexpr float itemHeight = 37.0f;

// A mouse pointer with four click lines at its tip, about 15.19 units square.
constexpr const char* websiteIconPath =
    "M14.9408 12.8553C15.0194 12.9337 15.0818 13.0268 15.1244 13.1294C15.167 13.2319 15.1889 13.3419 15.1889 13.4529C15.1889 13.564 15.167 13.6739 15.1244 13.7765C15.0818 13.8791 15.0194 13.9722 14.9408 14.0506L14.0485 14.9408C13.9701 15.0194 13.877 15.0818 13.7744 15.1244C13.6718 15.167 13.5619 15.1889 13.4508 15.1889C13.3398 15.1889 13.2298 15.167 13.1273 15.1244C13.0247 15.0818 12.9316 15.0194 12.8532 14.9408L8.8763 10.9632L7.52348 14.4907C7.52348 14.4978 7.51786 14.5055 7.51434 14.5132C7.42826 14.714 7.28502 14.8849 7.10249 15.0048C6.91995 15.1247 6.70617 15.1883 6.48778 15.1875L6.43223 15.1875C6.20447 15.1779 5.98516 15.0986 5.80395 14.9602C5.62275 14.8219 5.48838 14.6313 5.41903 14.4141L1.7438 3.15848C1.6807 2.96164 1.67307 2.75121 1.72172 2.55031C1.77038 2.3494 1.87345 2.16579 2.01962 2.01962C2.16579 1.87345 2.3494 1.77038 2.55031 1.72172C2.75121 1.67307 2.96164 1.6807 3.15848 1.7438L14.4141 5.41903C14.6292 5.49099 14.8176 5.6263 14.9544 5.80721C15.0913 5.98812 15.1702 6.20617 15.181 6.43275C15.1917 6.65933 15.1337 6.88386 15.0145 7.07688C14.8953 7.2699 14.7206 7.42239 14.5132 7.51434L14.4907 7.52348L10.9632 8.87841L14.9408 12.8553ZM6.18755 1.68755C6.33673 1.68755 6.4798 1.62828 6.58529 1.52279C6.69078 1.4173 6.75005 1.27423 6.75005 1.12505L6.75005 0.562546C6.75005 0.413362 6.69078 0.270288 6.58529 0.164799C6.4798 0.0593095 6.33673 4.62798e-05 6.18755 4.62798e-05C6.03836 4.62798e-05 5.89529 0.0593095 5.7898 0.164799C5.68431 0.270288 5.62505 0.413362 5.62505 0.562546L5.62505 1.12505C5.62505 1.27423 5.68431 1.4173 5.7898 1.52279C5.89529 1.62828 6.03836 1.68755 6.18755 1.68755ZM0.562546 6.75005L1.12505 6.75005C1.27423 6.75005 1.4173 6.69078 1.52279 6.58529C1.62828 6.4798 1.68755 6.33673 1.68755 6.18755C1.68755 6.03836 1.62828 5.89529 1.52279 5.7898C1.4173 5.68431 1.27423 5.62505 1.12505 5.62505L0.562546 5.62505C0.413362 5.62505 0.270288 5.68431 0.164799 5.7898C0.0593095 5.89529 4.62798e-05 6.03836 4.62798e-05 6.18755C4.62798e-05 6.33673 0.0593095 6.4798 0.164799 6.58529C0.270288 6.69078 0.413362 6.75005 0.562546 6.75005ZM8.18583 2.19098C8.25193 2.22409 8.32391 2.24384 8.39765 2.2491C8.47139 2.25437 8.54545 2.24504 8.61559 2.22166C8.68572 2.19829 8.75056 2.16131 8.80639 2.11285C8.86223 2.0644 8.90796 2.00541 8.94098 1.93927L9.50348 0.814265C9.57024 0.680838 9.58127 0.526356 9.53413 0.384803C9.48699 0.24325 9.38554 0.12622 9.25212 0.0594604C9.11869 -0.0072996 8.96421 -0.0183217 8.82265 0.0288188C8.6811 0.0759593 8.56407 0.177401 8.49731 0.310828L7.93481 1.43583C7.90168 1.50189 7.8819 1.57383 7.87658 1.64754C7.87127 1.72125 7.88053 1.79529 7.90384 1.86542C7.92715 1.93555 7.96406 2.0004 8.01244 2.05626C8.06082 2.11212 8.11974 2.1579 8.18583 2.19098ZM1.43583 7.93481L0.310828 8.49731C0.177401 8.56407 0.0759593 8.6811 0.0288188 8.82265C-0.0183217 8.96421 -0.0072996 9.11869 0.0594604 9.25212C0.12622 9.38554 0.24325 9.48699 0.384803 9.53413C0.526356 9.58127 0.680838 9.57024 0.814265 9.50348L1.93927 8.94098C2.00533 8.90793 2.06424 8.86218 2.11263 8.80636C2.16101 8.75054 2.19793 8.68573 2.22127 8.61564C2.24462 8.54555 2.25392 8.47155 2.24867 8.39786C2.24341 8.32417 2.22369 8.25224 2.19063 8.18618C2.15758 8.12011 2.11183 8.0612 2.05601 8.01282C2.00019 7.96443 1.93538 7.92751 1.86529 7.90417C1.7952 7.88083 1.7212 7.87152 1.64751 7.87678C1.57382 7.88204 1.50189 7.90176 1.43583 7.93481Z";
// paintItem divides the icon's drawn size by this to scale the website path.
constexpr float websiteIconSide = 15.1889f;

// A life ring, 14.625 units square.
constexpr const char* userGuideIconPath =
    "M7.3125 0C5.86623 4.996e-16 4.45243 0.428871 3.2499 1.23238C2.04736 2.03589 1.1101 3.17794 0.556634 4.51413C0.00316839 5.85031 -0.141643 7.32061 0.140511 8.7391C0.422665 10.1576 1.11911 11.4605 2.14178 12.4832C3.16446 13.5059 4.46742 14.2023 5.88591 14.4845C7.30439 14.7666 8.77469 14.6218 10.1109 14.0684C11.4471 13.5149 12.5891 12.5776 13.3926 11.3751C14.1961 10.1726 14.625 8.75878 14.625 7.3125C14.623 5.37373 13.8519 3.51496 12.481 2.14404C11.11 0.773127 9.25127 0.00204737 7.3125 0ZM5.0625 7.3125C5.0625 6.86749 5.19446 6.43248 5.4417 6.06247C5.68893 5.69246 6.04033 5.40407 6.45147 5.23377C6.8626 5.06347 7.315 5.01892 7.75146 5.10573C8.18791 5.19255 8.58883 5.40684 8.90349 5.72151C9.21816 6.03618 9.43245 6.43709 9.51927 6.87355C9.60609 7.31 9.56153 7.7624 9.39123 8.17354C9.22093 8.58467 8.93255 8.93607 8.56254 9.18331C8.19253 9.43054 7.75751 9.5625 7.3125 9.5625C6.71577 9.5625 6.14347 9.32545 5.72151 8.90349C5.29956 8.48153 5.0625 7.90924 5.0625 7.3125ZM11.2697 2.55938L9.26649 4.56328C8.69622 4.15631 8.0131 3.93755 7.3125 3.93755C6.61191 3.93755 5.92879 4.15631 5.35852 4.56328L3.35532 2.55938C4.4657 1.63258 5.86616 1.12493 7.3125 1.12493C8.75884 1.12493 10.1593 1.63258 11.2697 2.55938ZM3.35532 12.0656L5.35852 10.0617C5.92879 10.4687 6.61191 10.6874 7.3125 10.6874C8.0131 10.6874 8.69622 10.4687 9.26649 10.0617L11.2697 12.0656C10.1593 12.9924 8.75884 13.5001 7.3125 13.5001C5.86616 13.5001 4.4657 12.9924 3.35532 12.0656Z";
// The ring is scaled as if it were 12.5 units wide, so it overhangs its inset square a little.
constexpr float userGuideIconDesignSide = 12.5f;
} // namespace

DropdownMenuComponent::DropdownMenuComponent (bool showKnobOptionsToUse)
    : showKnobOptions (showKnobOptionsToUse),
      websiteIcon (juce::Drawable::parseSVGPath (websiteIconPath)),
      userGuideIcon (juce::Drawable::parseSVGPath (userGuideIconPath))
{
    // Toggles come first, so with knob options the links sit at indices 2 and 3, which resized
    // relies on when it inserts the gap before index 2.
    if (showKnobOptions)
    {
        items.push_back ({ knobAnimationText, MenuItem::toggle, openWebsite, knobAnimation, {} });
        items.push_back ({ softStopText, MenuItem::toggle, openWebsite, softStop, {} });
    }

    items.push_back ({ "Official website", MenuItem::link, openWebsite, false, {} });
    items.push_back ({ "User guide", MenuItem::link, openUserGuide, false, {} });

    // The callbacks capture the index, not a reference, and read items afresh on each call; isOn
    // therefore sees changes made later by setToggle and activateItem.
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto isToggle = items[i].kind == MenuItem::toggle;
        auto area = std::make_unique<ButtonArea> (items[i].text, isToggle ? ButtonArea::Kind::toggle : ButtonArea::Kind::link);
        area->onPress = [this, i] { activateItem (i); };

        if (isToggle)
            area->isOn = [this, i] { return items[i].checked; };

        // Focus order is 1-based, since 0 means no explicit order in JUCE, and follows the rows
        // top to bottom.
        area->setExplicitFocusOrder ((int) i + 1);
        addAndMakeVisible (*area);
        itemAreas.push_back (std::move (area));
    }
}

DropdownMenuComponent::~DropdownMenuComponent() = default;

float DropdownMenuComponent::getDesignHeight() const noexcept
{
    // Rows, 8 units above the first row, the optional gap, then 20, 18 and 22 for the space above,
    // the height of and the space below the version label. With four items: 4 * 45 + 8 + 12 + 20 +
    // 18 + 22 = 260; with two: 90 + 8 + 60 = 158.
    return rowPitch * (float) items.size() + 8.0f + (showKnobOptions ? knobOptionsGap : 0.0f) + 20.0f + 18.0f + 22.0f;
}

void DropdownMenuComponent::setKnobAnimationEnabled (bool enabled)
{
    // Updates the stored flag and the item's check mark but calls no callback; without knob
    // options no item matches, so only the flag changes.
    knobAnimation = enabled;
    setToggle (knobAnimationText, enabled);
}

void DropdownMenuComponent::setSoftStopEnabled (bool enabled)
{
    softStop = enabled;
    setToggle (softStopText, enabled);
}

void DropdownMenuComponent::setToggle (const juce::String& text, bool checked)
{
    // Every toggle with this text is set; a text no toggle carries leaves items unchanged but
    // still asks for a repaint.
    for (auto& item : items)
        if (item.kind == MenuItem::toggle && item.text == text)
            item.checked = checked;

    requestRepaint();
}

void DropdownMenuComponent::requestRepaint()
{
    // Counts the requests so getRepaintRequestCount shows how often state changes asked for a
    // repaint.
    ++repaintRequestCount;
    repaint();
}

//==============================================================================
void DropdownMenuComponent::resized()
{
    // s fits the panel plus its margins in both directions and takes the smaller ratio, so the
    // panel keeps its proportions: a 580 by 500 component with four items gives min (2, 500 / 332)
    // ≈ 1.506. The panel is placed margin * s from the top-left, so spare room lies to the right
    // or below.
    const auto designHeight = getDesignHeight();
    const auto s = juce::jmin ((float) getWidth() / (panelWidth + 2.0f * margin),
                               (float) getHeight() / (designHeight + 2.0f * margin));
    panelBounds = { margin * s, margin * s, panelWidth * s, designHeight * s };

    // The shadow colour is made fully opaque; its other values scale with s and are truncated to
    // whole pixels.
    panelShadow.setParameters ({ Colours::shadow.withAlpha ((juce::uint8) 0xff), (int) (24.0f * s),
                                 { (int) (2.0f * s), (int) (6.0f * s) }, 0 });

    // As panelBounds is built from s, sx and sy both equal s here; toComponent maps a design
    // rectangle into component coordinates.
    const auto sx = panelBounds.getWidth() / panelWidth;
    const auto sy = panelBounds.getHeight() / designHeight;
    const auto toComponent = [this, sx, sy] (float x, float y, float w, float h)
    {
        return juce::Rectangle<float> (panelBounds.getX() + x * sx, panelBounds.getY() + y * sy, w * sx, h * sy);
    };

    auto rowY = firstRowY;

    for (size_t i = 0; i < items.size(); ++i)
    {
        // With knob options the gap falls between the toggles (indices 0 and 1) and the links, so
        // rows start at 8, 53, 110 and 155 and rowY ends at 200.
        if (i == 2 && showKnobOptions)
            rowY += knobOptionsGap;

        items[i].bounds = toComponent (itemX, rowY, itemWidth, itemHeight);
        // The ButtonArea gets the smallest integer rectangle holding the item, so it can be up to
        // a pixel larger than what paint fills.
        itemAreas[i]->setBounds (items[i].bounds.getSmallestIntegerContainer());
        // The focus mark's last two values scale with the panel, the last never below 1.5.
        itemAreas[i]->setFocusMark (Colours::text, 4.0f * juce::jmin (sx, sy), juce::jmax (1.5f, 1.5f * juce::jmin (sx, sy)));
        rowY += rowPitch;
    }

    // In design units: 102 lies between the second row's bottom (90) and the third row's top
    // (110). It is set even without knob options, but getSeparatorBounds then leaves it out.
    firstSeparatorY = firstRowY + 2.0f * rowPitch + 4.0f;
    // Two units below the last row's pitch: 202 with four items, 100 with two; the version label
    // starts 20 below rowY.
    secondSeparatorY = rowY + 2.0f;
    versionLabelBounds = toComponent (16.0f, rowY + 20.0f, 175.0f, 18.0f);
}

std::array<juce::Rectangle<float>, 2> DropdownMenuComponent::getSeparatorBounds() const noexcept
{
    const auto sx = panelBounds.getWidth() / panelWidth;
    const auto sy = panelBounds.getHeight() / getDesignHeight();
    const auto line = [this, sx, sy] (float y)
    {
        // Each separator spans an item's width and is at least one pixel thick however small the
        // scale.
        return juce::Rectangle<float> (panelBounds.getX() + itemX * sx, panelBounds.getY() + y * sy,
                                       itemWidth * sx, juce::jmax (1.0f, juce::jmin (sx, sy)));
    };

    // Without knob options the first slot is an empty rectangle, which paint skips.
    return { showKnobOptions ? line (firstSeparatorY) : juce::Rectangle<float>(), line (secondSeparatorY) };
}

juce::String DropdownMenuComponent::getVersionText()
{
    return versionText;
}

//==============================================================================
void DropdownMenuComponent::paint (juce::Graphics& g)
{
    // The scale is recomputed from panelBounds rather than stored; it equals the s of resized.
    const auto s = juce::jmin (panelBounds.getWidth() / panelWidth, panelBounds.getHeight() / getDesignHeight());

    juce::Path panel;
    panel.addRoundedRectangle (panelBounds, 8.0f * s);
    panelShadow.render (g, panel);
    g.setColour (Colours::background);
    g.fillPath (panel);

    // One font per paint, shared by every item.
    const auto itemFont = tvui::createResourceFont ("Rubik-Regular", "Rubik", "Regular", 20.0f * s);

    // A hoveredIndex of -1 matches no item, so nothing is highlighted.
    for (size_t i = 0; i < items.size(); ++i)
        paintItem (g, items[i], (int) i == hoveredIndex, s, itemFont);

    g.setColour (Colours::separator);

    for (const auto& separator : getSeparatorBounds())
        if (! separator.isEmpty())
            g.fillRect (separator);

    g.setColour (Colours::accent);
    g.setFont (tvui::createResourceFont ("Rubik-Medium", "Rubik", "Medium", 18.0f * s));
    g.drawText (versionText, versionLabelBounds, juce::Justification::centred, false);
}

void DropdownMenuComponent::paintItem (juce::Graphics& g, const MenuItem& item, bool hovered, float s,
                                       const juce::Font& font) const
{
    const auto box = item.bounds;

    if (hovered)
    {
        g.setColour (Colours::hover);
        g.fillRoundedRectangle (box, 4.0f * s);
    }

    g.setColour (Colours::text);
    g.setFont (font);
    // Leaves 8 units of left padding and 40 on the right for the icon or check box, clamped at
    // zero: at s = 1 the 202-wide row gives 154 units for text.
    const auto textWidth = juce::jmax (0.0f, juce::jmax (0.0f, box.getWidth() - 8.0f * s) - 40.0f * s);
    g.drawText (item.text, juce::Rectangle<float> (box.getX() + 8.0f * s, box.getY(), textWidth, box.getHeight()),
                juce::Justification::centredLeft, false);

    if (item.kind == MenuItem::link)
    {
        // A 17-unit icon 25 units in from the row's right edge, centred vertically: at s = 1 in a
        // 37-high row its top is 10 below the row's.
        const auto iconSize = 17.0f * s;
        const auto left = box.getRight() - 25.0f * s;
        const auto top = box.getY() + (box.getHeight() - iconSize) / 2.0f;

        // Only two actions exist, so every link that does not open the website draws the life
        // ring.
        if (item.action == openWebsite)
        {
            g.fillPath (websiteIcon, juce::AffineTransform::scale (iconSize / websiteIconSide).translated (left, top));
        }
        else
        {
            // At s = 1 the inset leaves a 13.625 square; scaling by 13.625 / 12.5 = 1.09 makes the
            // 14.625-wide ring about 15.94 wide, so it spills past that square.
            const auto inset = 1.6875f * s;
            const auto side = iconSize - 2.0f * inset;
            // side is 13.625 * s, so it is positive for any positive s; otherwise the scale
            // becomes 0 and nothing shows.
            const auto scale = side > 0.0f ? side / userGuideIconDesignSide : 0.0f;
            g.fillPath (userGuideIcon, juce::AffineTransform::scale (scale).translated (left + inset, top + inset));
        }

        return;
    }

    // A 16-unit box whose right edge is 8 units inside the row's, centred vertically: in a 37-high
    // row at s = 1 its top is 10.5 below the row's.
    const juce::Rectangle<float> check (box.getRight() - 24.0f * s, box.getY() + (box.getHeight() - 16.0f * s) / 2.0f,
                                        16.0f * s, 16.0f * s);
    // Filled with accent when checked and boxOff when not, with a text-coloured outline at least
    // one pixel wide.
    g.setColour (item.checked ? Colours::accent : Colours::boxOff);
    g.fillRoundedRectangle (check, 3.0f * s);
    g.setColour (Colours::text);
    g.drawRoundedRectangle (check, 3.0f * s, juce::jmax (s, 1.0f));

    if (item.checked)
    {
        juce::Path mark;
        // The tick's three points are fixed within the 16-unit box and scale with it.
        mark.startNewSubPath (check.getX() + 4.0f * s, check.getY() + 8.0f * s);
        mark.lineTo (check.getX() + 7.5f * s, check.getY() + 11.3f * s);
        mark.lineTo (check.getX() + 12.5f * s, check.getY() + 5.2f * s);
        g.setColour (Colours::checkMark);
        g.strokePath (mark, juce::PathStrokeType (1.3f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

//==============================================================================
int DropdownMenuComponent::itemIndexAt (juce::Point<float> position) const noexcept
{
    // The first item whose bounds hold the point wins; before resized every bounds is empty, so
    // the result is -1.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].bounds.contains (position))
            return (int) i;

    return -1;
}

void DropdownMenuComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto index = itemIndexAt (e.position);
    // The cursor is set on every move, but a repaint is asked for only when the hovered row
    // changes, so moving within one row asks for none.
    setMouseCursor (index >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (index != hoveredIndex)
    {
        hoveredIndex = index;
        requestRepaint();
    }
}

void DropdownMenuComponent::mouseExit (const juce::MouseEvent&)
{
    // Always asks for a repaint, even if nothing was hovered.
    hoveredIndex = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    requestRepaint();
}

void DropdownMenuComponent::mouseUp (const juce::MouseEvent& e)
{
    // Judged by the release position only: a release on the margin dismisses the menu, one inside
    // the panel but between items does nothing.
    if (! panelBounds.contains (e.position))
    {
        if (onDismiss != nullptr)
            onDismiss();

        return;
    }

    const auto index = itemIndexAt (e.position);

    if (index >= 0)
        activateItem ((size_t) index);
}

void DropdownMenuComponent::activateItem (size_t index)
{
    auto& item = items[index];

    // Links only report their action to the owner; the menu opens nothing itself.
    if (item.kind == MenuItem::link)
    {
        if (onAction != nullptr)
            onAction (item.action);

        return;
    }

    // The toggle flips first, then the flag named by its text follows; a toggle whose text matches
    // neither still flips and repaints.
    item.checked = ! item.checked;
    const auto checked = item.checked;

    if (item.text == knobAnimationText)
    {
        knobAnimation = checked;

        if (onKnobAnimationChanged != nullptr)
            onKnobAnimationChanged (checked);
    }
    else if (item.text == softStopText)
    {
        softStop = checked;

        if (onSoftStopChanged != nullptr)
            onSoftStopChanged (checked);
    }

    requestRepaint();
}
