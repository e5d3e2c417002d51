#version 440
// A star or the shooting star's streak: a round-capped segment (a disc when both ends meet) of half width
// shape.x, antialiased over one pixel, its alpha ramped from 0 to full across the x span shape.y to shape.z when
// that span is not empty, clipped to the box (0, 0, boxShape.xy) with its corners rounded by boxShape.z.
layout(location = 0) in vec2 place;
layout(location = 1) in vec4 segment;
layout(location = 2) in vec4 shape;
layout(location = 3) in vec4 colour;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 boxShape;
};

void main()
{
    vec2 along = segment.zw - segment.xy;
    vec2 fromStart = place - segment.xy;
    float length2 = dot(along, along);
    float h = length2 > 0.0 ? clamp(dot(fromStart, along) / length2, 0.0, 1.0) : 0.0;
    float cover = clamp(shape.x - length(fromStart - along * h) + 0.5, 0.0, 1.0);
    float ramp = shape.z > shape.y ? clamp((place.x - shape.y) / (shape.z - shape.y), 0.0, 1.0) : 1.0;

    vec2 halfBox = boxShape.xy * 0.5;
    float r = min(boxShape.z, min(halfBox.x, halfBox.y));
    vec2 q = abs(place - halfBox) - halfBox + vec2(r);
    float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float inside = clamp(0.5 - outside, 0.0, 1.0);

    fragColor = colour * (cover * ramp * inside * qt_Opacity);
}
