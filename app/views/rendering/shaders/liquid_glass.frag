#version 440
// Liquid glass: the backdrop under the pane seen through a glass body that bends it inward along a rim, splits
// its colours slightly there and lightens it a little. Drawn over the pane's whole box, outline included, into a
// small texture that the pane then draws inside its rounded rectangle or ellipse (see frosted_glass.frag).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 paneSize;
    float cornerRadius;
    float oval;
    vec3 mapX;
    vec3 mapY;
    // Width of the refracting rim, lens strength and liquid strength.
    float rim;
    float lens;
    float liquid;
};
layout(binding = 1) uniform sampler2D source;

float paneDistance(vec2 p, vec2 half_)
{
    if (oval > 0.5)
        return (length(p / half_) - 1.0) * min(half_.x, half_.y);
    vec2 q = abs(p) - half_ + cornerRadius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - cornerRadius;
}

// The outward normal of the outline nearest to c: the direction of the distance field's gradient.
vec2 paneNormal(vec2 c, vec2 half_)
{
    if (oval > 0.5) {
        vec2 g = c / (half_ * half_);
        return length(g) > 1e-6 ? normalize(g) : vec2(0.0);
    }
    vec2 q = abs(c) - half_ + cornerRadius;
    vec2 side = vec2(c.x < 0.0 ? -1.0 : 1.0, c.y < 0.0 ? -1.0 : 1.0);
    if (q.x > 0.0 && q.y > 0.0)
        return side * normalize(q);
    return q.x > q.y ? vec2(side.x, 0.0) : vec2(0.0, side.y);
}

vec4 backdropAt(vec2 p)
{
    vec3 at = vec3(p, 1.0);
    return texture(source, vec2(dot(mapX, at), dot(mapY, at)));
}

void main()
{
    vec2 half_ = paneSize * 0.5;
    vec2 p = qt_TexCoord0 * paneSize;
    vec2 c = p - half_;
    float d = paneDistance(c, half_);
    float edge = 1.0 - clamp(-d / max(rim, 1.0), 0.0, 1.0);
    float bend = edge * edge * rim * 0.5 * lens;
    vec4 colour;
    if (bend <= 0.0) {
        // Inside the rim nothing bends: one look at the backdrop.
        colour = backdropAt(p);
    } else {
        vec2 n = paneNormal(c, half_);
        colour.r = backdropAt(p - n * bend * 1.08).r;
        vec4 middle = backdropAt(p - n * bend);
        colour.g = middle.g;
        colour.b = backdropAt(p - n * bend * 0.92).b;
        colour.a = middle.a;
    }
    colour.rgb = mix(colour.rgb, vec3(colour.a), 0.06 * clamp(liquid, 0.0, 1.0));
    fragColor = colour * qt_Opacity;
}
