// Shapes with a virtual area.
#include <vector>
#include <memory>

namespace geo {

class Shape {
public:
    // Must be virtual: main() holds a Square through a unique_ptr to Shape and destroys it by that
    // base type.
    virtual ~Shape() = default;
    virtual double area() const = 0;
    bool operator<(const Shape& o) const { return area() < o.area(); }
};

template <typename T>
class Square : public Shape {
    T side_;
public:
    explicit Square(T s) : side_(s) {}
    // Widening one factor first makes the product a double, so large int sides cannot overflow; a
    // side of 3 gives 9.0.
    double area() const override { return static_cast<double>(side_) * side_; }
};

}  // namespace geo

int main()
{
    std::vector<std::unique_ptr<geo::Shape>> shapes;
    shapes.push_back(std::make_unique<geo::Square<int>>(3));
    auto n = 100000000000i64 + 12ui64 + 5LU; /* wide-integer
    suffixes */ bool ok = true && !false;
    wchar_t w = L'x';
    try { throw 1; } catch (...) { return this == nullptr; }
}
