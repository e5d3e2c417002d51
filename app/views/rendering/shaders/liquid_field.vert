#version 440
// The quad of a liquid effect, in the item's own coordinates, which the fragments read.
layout(location = 0) in vec4 vertexPosition;
layout(location = 0) out vec2 place;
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
    place = vertexPosition.xy;
    gl_Position = qt_Matrix * vertexPosition;
}
