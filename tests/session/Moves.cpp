#include "session/Moves.h"

#include <cmath>
#include <sstream>

namespace corandel::session
{
std::string deckPath (int deck)
{
    return "MainComponent.0/DeckView." + std::to_string (deck) + "/";
}

void waitForLibrary (Dj& dj, int tracks, double seconds, bool analysed)
{
    dj.waitState ("library", [tracks, analysed] (const std::string& v) {
        std::istringstream in (v);
        int count = 0, scanning = 1, toAnalyse = 1;
        in >> count >> scanning >> toAnalyse;
        return count >= tracks && scanning == 0 && (toAnalyse == 0 || ! analysed);
    }, seconds);
}

void showFourDecks (Dj& dj)
{
    dj.press ("MainComponent.0/TextButton", "4 DECKS");
    dj.find (deckPath (3) + "Platter.0");
}

const char* const kTableRow = "LibraryView.0/TableListBox.0/ListViewport.0/AccessibilityIgnoredComponent.0/IgnoredComponent.0/Row";


void loadFourDecks (Dj& dj)
{
    // Beside two decks the table shows a row: picked, and loaded with the
    // keys onto deck 1; the table keeps the keyboard through 4 DECKS, so
    // Shift+Alt and the arrows load decks 3 and 4.
    const auto first = dj.find (kTableRow);
    dj.hands.click (first.centreX(), first.centreY());
    dj.key ("Left", "shift");
    dj.waitState ("decks", [] (const std::string& v) { return v == "10 00 00 00"; });
    showFourDecks (dj);
    dj.key ("Down");
    dj.key ("Left", "shift+alt");
    dj.key ("Down");
    dj.key ("Right", "shift+alt");
    dj.waitState ("decks", [] (const std::string& v) { return v == "10 00 10 10"; });

    // Deck 2 by dragging a row onto its platter, beside two decks again.
    dj.press ("MainComponent.0/TextButton", "2 DECKS");
    dj.expectGone ("MainComponent.0/DeckView.3");
    dj.key ("Down");
    const auto row = dj.find (kTableRow);
    const auto platter = dj.find (deckPath (1) + "Platter.0");
    dj.hands.drag (row.centreX(), row.centreY(), platter.centreX(), platter.centreY(), 20);
    dj.waitState ("decks", [] (const std::string& v) { return v == "10 10 10 10"; });
    showFourDecks (dj);
}

void playAll (Dj& dj)
{
    for (int d = 0; d < 4; ++d)
        dj.press (deckPath (d), "PLAY");
    dj.waitState ("decks", [] (const std::string& v) { return v == "11 11 11 11"; });
}

void keyLockAll (Dj& dj)
{
    for (int d = 0; d < 4; ++d)
    {
        dj.press (deckPath (d), "KEY");
        dj.expectOn (deckPath (d), "KEY", true);
    }
}

double tempoTo (Dj& dj, int deck, double percent)
{
    // A click on the slider puts the value where it lands, along a line
    // the slider's margins set: two clicks measure the line, a third lands.
    const double wanted = -percent / 8.0;
    const auto slider = dj.find (deckPath (deck) + "Slider.0");
    auto valueAt = [&] (int y) {
        dj.hands.click (slider.centreX(), y);
        // The layout is printed every tenth tick: read it once it stopped changing.
        double value = std::nan (""), last = 0;
        int reads = 0;
        do
        {
            last = value;
            dj.program.waitForLine ([] (const std::string&) { return false; }, 0.5);
            auto c = dj.program.layout().find (deckPath (deck) + "Slider.0");
            value = c ? std::stod (c->text) : 0.0;
        } while (value != last && ++reads < 100);
        return value;
    };
    const int y1 = slider.centreY() - slider.h / 5, y2 = slider.centreY() + slider.h / 5;
    const double v1 = valueAt (y1), v2 = valueAt (y2);
    if (v1 == v2)
        throw StepFailed ("deck " + std::to_string (deck + 1) + "'s tempo slider does not move");
    const double perPixel = (v2 - v1) / (y2 - y1);
    return valueAt (y1 + (int) std::lround ((wanted - v1) / perPixel));
}

} // namespace corandel::session
