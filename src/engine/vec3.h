#pragma once

namespace quenby {

// A position, offset or velocity in pixels; z is the depth key.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3& operator+=(const Vec3& other) {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
    friend Vec3 operator+(Vec3 a, const Vec3& b) { return a += b; }
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

}  // namespace quenby
