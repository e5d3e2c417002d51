#version 440
// A liquid effect at one pixel: the gradient from the box's top left corner (fromColour) to its bottom right
// corner (toColour), then each blob laid over it in order, its colour faded linearly from the centre to none at
// its radius, the whole clipped to the box (0, 0, boxShape.xy) with its corners rounded by boxShape.z. Colours are
// premultiplied; boxShape.w blobs are drawn.
layout(location = 0) in vec2 place;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 boxShape;
    vec4 fromColour;
    vec4 toColour;
    vec4 blobPlaces[9];
    vec4 blobColours[9];
};

void main()
{
    vec2 diagonal = boxShape.xy;
    float along = clamp(dot(place, diagonal) / dot(diagonal, diagonal), 0.0, 1.0);
    vec4 colour = mix(fromColour, toColour, along);
    int blobs = int(boxShape.w);
    for (int i = 0; i < 9; ++i) {
        if (i >= blobs)
            break;
        vec4 blob = blobPlaces[i];
        float fade = max(1.0 - length(place - blob.xy) / blob.z, 0.0);
        vec4 over = blobColours[i] * fade;
        colour = over + colour * (1.0 - over.a);
    }

    vec2 halfBox = boxShape.xy * 0.5;
    float r = min(boxShape.z, min(halfBox.x, halfBox.y));
    vec2 q = abs(place - halfBox) - halfBox + vec2(r);
    float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float inside = clamp(0.5 - outside, 0.0, 1.0);

    fragColor = colour * (inside * qt_Opacity);
}
