#pragma once
// The running total of wheel amounts, 120 a notch; what is left below a notch carries over.

namespace vizorel {

class WheelTotal {
public:
    static constexpr int notch = 120;

    void add(int amount) { total_ += amount; }
    // One whole notch out of the total: -1 toward the user, +1 away from the user, 0 when less than
    // a notch is left.
    int takeNotch()
    {
        if (total_ <= -notch) {
            total_ += notch;
            return -1;
        }
        if (total_ >= notch) {
            total_ -= notch;
            return 1;
        }
        return 0;
    }
    long long total() const { return total_; }

private:
    long long total_ = 0;
};

}  // namespace vizorel
