#include "app/application.h"
#include "app/startup.h"
#include "resources/images.h"

int main(int argc, char** argv)
{
    vizorel::Application application(argc, argv);
    return vizorel::runApplication(vizorel::initialPictureRecord());
}
