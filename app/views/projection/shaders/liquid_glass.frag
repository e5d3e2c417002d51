#version 440
// Liquid glass: the backdrop under the pane seen through a glass body that bends it inward along a rim, splits
// its colours slightly there and lightens it a little, inside the pane's rounded rectangle or ellipse.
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
    float inside = clamp(0.5 - d, 0.0, 1.0);
    // The outward normal of the outline, from the distance field.
    vec2 e = vec2(0.5, 0.0);
    vec2 n = vec2(paneDistance(c + e.xy, half_) - paneDistance(c - e.xy, half_),
        paneDistance(c + e.yx, half_) - paneDistance(c - e.yx, half_));
    n = length(n) > 1e-5 ? normalize(n) : vec2(0.0);
    float edge = 1.0 - clamp(-d / max(rim, 1.0), 0.0, 1.0);
    float bend = edge * edge * rim * 0.5 * lens;
    vec4 colour;
    colour.r = backdropAt(p - n * bend * 1.08).r;
    vec4 middle = backdropAt(p - n * bend);
    colour.g = middle.g;
    colour.b = backdropAt(p - n * bend * 0.92).b;
    colour.a = middle.a;
    colour.rgb = mix(colour.rgb, vec3(colour.a), 0.06 * clamp(liquid, 0.0, 1.0));
    fragColor = colour * inside * qt_Opacity;
}
