/*
 * Finds a way across a grid in eight directions at a cost of 1 a step, scoring each cell by steps
 * taken plus distance left. run() seeds the lists with the start, then keeps taking the
 * lowest-scored open cell and adding its unseen neighbours until it takes the goal or runs out.
 * The path is read backwards from the goal through previousOf(). Set the map sizes and obstacles
 * first, and use a new object for each search, since run() clears nothing.
 */
#pragma once

// The path search written step by step as the sea map first did it: lists
// scanned for membership, the open set walked whole at each step, freed open
// slots reused most recently freed first. Slow, and the reference for the
// fast search's results.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "sea/SeaCell.h"

namespace seatest {

using city::SeaCell;

struct LiteralSeaSearch {
    int mapWidth = 0;
    int mapHeight = 0;
    std::vector<SeaCell> obstacle;

    struct Slot {
        SeaCell cell;
        int score = 0;
        bool used = false;
    };
    std::vector<Slot> search;
    std::vector<size_t> freeSlots;
    std::vector<SeaCell> hadSearch;
    std::vector<std::pair<SeaCell, int>> cost;
    std::vector<std::pair<SeaCell, SeaCell>> pathSave;

    // A diagonal step counts as 2 here but costs 1, so the estimate can exceed the real cost, and
    // the path found need not be the shortest.
    static int heuristic(SeaCell a, SeaCell b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

    bool blocked(SeaCell c) const {
        return std::find(obstacle.begin(), obstacle.end(), c) != obstacle.end();
    }

    std::vector<SeaCell> neighbors(SeaCell t) const {
        std::vector<SeaCell> out;
        auto add = [&](bool ok, SeaCell c) {
            if (ok && !blocked(c)) out.push_back(c);
        };
        // The order of these calls decides which slots the cells get, and so how ties fall. The
        // bounds are strict: mapWidth 3 allows x from -2 to 2.
        add(t.y + 1 < mapHeight, {t.x, t.y + 1});
        add(t.y + 1 < mapHeight && t.x - 1 > -mapWidth, {t.x - 1, t.y + 1});
        add(t.y + 1 < mapHeight && t.x + 1 < mapWidth, {t.x + 1, t.y + 1});
        add(t.x + 1 < mapWidth, {t.x + 1, t.y});
        add(t.x - 1 > -mapWidth, {t.x - 1, t.y});
        add(t.y - 1 > -mapHeight, {t.x, t.y - 1});
        add(t.y - 1 > -mapHeight && t.x - 1 > -mapWidth, {t.x - 1, t.y - 1});
        add(t.y - 1 > -mapHeight && t.x + 1 < mapWidth, {t.x + 1, t.y - 1});
        return out;
    }

    void insert(SeaCell c, int score) {
        if (!freeSlots.empty()) {
            search[freeSlots.back()] = {c, score, true};
            freeSlots.pop_back();
        } else {
            search.push_back({c, score, true});
        }
    }

    bool openEmpty() const {
        return std::none_of(search.begin(), search.end(), [](const Slot& s) { return s.used; });
    }

    SeaCell shortest() {
        int best = INT_MAX;
        std::optional<size_t> at;
        // The strict comparison lets the lowest slot win among equal scores, wherever reuse has
        // put it.
        for (size_t i = 0; i < search.size(); ++i)
            if (search[i].used && search[i].score < best) {
                best = search[i].score;
                at = i;
            }
        if (!at) return {0, 0};
        // Freeing only clears the flag, so the cell can still be returned below.
        search[*at].used = false;
        freeSlots.push_back(*at);
        return search[*at].cell;
    }

    int costOf(SeaCell c) const {
        for (auto& [cell, value] : cost)
            if (cell == c) return value;
        return -1;
    }

    std::optional<SeaCell> previousOf(SeaCell c) const {
        for (auto& [cell, previous] : pathSave)
            if (cell == c) return previous;
        return std::nullopt;
    }

    bool run(SeaCell start, SeaCell end) {
        insert(start, heuristic(start, end));
        cost.push_back({start, 0});
        hadSearch.push_back(start);
        // The start is its own predecessor, so a search whose goal is the start also reports
        // success.
        pathSave.push_back({start, start});
        while (!openEmpty()) {
            SeaCell current = shortest();
            if (current == end) break;
            for (SeaCell next : neighbors(current)) {
                if (std::find(hadSearch.begin(), hadSearch.end(), next) != hadSearch.end())
                    continue;
                int c = costOf(current) + 1;
                insert(next, c + heuristic(next, end));
                cost.push_back({next, c});
                pathSave.push_back({next, current});
                // Cells are marked when added, not when taken, so the first cell to reach one
                // fixes its cost and predecessor for good.
                hadSearch.push_back(next);
            }
        }
        return previousOf(end).has_value();
    }
};

}  // namespace seatest
