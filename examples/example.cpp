// inventory.cpp - keeps stock levels for a small warehouse and reports
// the items that need to be ordered again.

#include <iostream>
#include <map>
#include <string>
#include <vector>

#define REORDER_FACTOR 1.25
// The do-while wrapper makes the macro a single statement, so it can stand before an else with its
// semicolon.
#define CHECK(cond, msg) \
    do { if (!(cond)) throw std::runtime_error(msg); } while (false)

namespace warehouse {

enum class Unit { Piece, Box, Pallet };

/* One line of the stock list. Quantities are kept in pieces; a box
   holds kBoxSize pieces and a pallet kPalletSize boxes. */
struct Item {
    std::string code;
    std::string name;
    long quantity = 0L;
    long minimum = 10;
    double unitPrice = 0.0;
};

const int kBoxSize = 12;
// Hexadecimal for 48, so a pallet comes to 12 * 48 = 576 pieces.
const int kPalletSize = 0x30;
const unsigned kFlags = 0755;

class Stock {
public:
    explicit Stock(const std::string& site) : site_(site) {}
    virtual ~Stock() {}

    void add(const Item& item)
    {
        CHECK(!item.code.empty(), "item without code");
        // A code already in stock has its whole entry replaced; quantities are not added up.
        items_[item.code] = item;
    }

    // Converts the count to pieces first, then refuses an unknown code or too small a stock with
    // false, leaving the quantity as it was.
    bool take(const std::string& code, long count, Unit unit = Unit::Piece)
    {
        auto it = items_.find(code);
        if (it == items_.end())
            return false;
        long pieces = count;
        switch (unit) {
        case Unit::Box:    pieces *= kBoxSize; break;
        case Unit::Pallet: pieces *= kBoxSize * kPalletSize; break;
        default:           break;
        }
        if (pieces > it->second.quantity)
            return false;
        it->second.quantity -= pieces;
        return true;
    }

    // The pointers lead into the map's own entries: adding other codes leaves them valid, but they
    // must not outlive this object.
    std::vector<const Item*> shortages() const
    {
        std::vector<const Item*> out;
        for (const auto& entry : items_) {
            const Item& item = entry.second;
            // The margin makes an item short before it falls to its minimum: for a minimum of 5
            // the bound is 6.25, so 6 pieces are short and 7 are not.
            if (item.quantity < item.minimum * REORDER_FACTOR)
                out.push_back(&item);
        }
        return out;
    }

    double value() const
    {
        double total = 0;
        for (const auto& entry : items_)
            total += entry.second.quantity * entry.second.unitPrice;
        return total;
    }

protected:
    std::string site_;

private:
    std::map<std::string, Item> items_;
};

template <typename T>
T clamp(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}

}  // namespace warehouse

int main(int argc, char* argv[])
{
    using namespace warehouse;
    Stock stock(argc > 1 ? argv[1] : "main");
    stock.add({"A-100", "Hex bolt M8", 480, 200, 0.12});
    stock.add({"A-210", "Washer 8mm \"zinc\"", 35, 100, 0.03});
    stock.add({"C-007", "Pallet wrap", 3, 5, 18.5f});

    stock.take("A-100", 2, Unit::Box);
    if (!stock.take("C-007", 10))
        std::cerr << "not enough wrap\n";

    for (const Item* item : stock.shortages()) {
        // The order fills up to twice the minimum: the washers need 2 * 100 - 35 = 165. The bounds
        // are long literals because clamp deduces one type from all three arguments.
        long order = clamp(item->minimum * 2 - item->quantity, 1L, 1000L);
        std::cout << item->code << '\t' << item->name
                  << " -> order " << order << std::endl;
    }
    std::cout << "stock value: " << stock.value() << '\n';
    return sizeof(Item) > 0 ? 0 : 1;
}
