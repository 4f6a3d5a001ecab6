#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::printf("\nThe number of arguments passed is not sufficient.\n");
        std::printf("Usage: %s <DB_File path> <Location_id> <Baseline_id> \n", argv[0]);
        return 1;
    }
    QCoreApplication app(argc, argv);
    return 0;
}
